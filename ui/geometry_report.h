#pragma once
// Test-only: where the window's controls are on the screen, for a test that drives the program
// with real input events. Inert unless KVB10CFG_GEOMETRY_REPORT names a file.
class QCoreApplication;

namespace kvb {

// When KVB10CFG_GEOMETRY_REPORT is set, writes to that file every 100 ms (atomically, by rename)
// a JSON object with the global rectangles and texts of the visible named widgets, the visible
// rows of every tree view by name path and column, the entries of an open list's pop-up, the
// actions of an open menu, and the screen's available area. Does nothing otherwise.
void StartGeometryReportIfAsked(QCoreApplication* application);

}  // namespace kvb

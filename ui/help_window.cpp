/*
 * Builds the help window: HelpText joins a fixed list of guide lines into one string, and TForm2
 * shows that string read-only in a single text pane that fills the window. The window is built
 * with a fixed starting geometry and stays hidden until ShowWithin is called. ShowWithin moves and
 * resizes the window so it fits the given area, then shows it, raises it and activates it. Escape
 * closes it again.
 */
#include "ui/help_window.h"

#include <QShortcut>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/screen_fit.h"

namespace kvb {

QString HelpText() {
    // Each element is one line of the guide, and an empty string gives a blank line. The array is
    // static, so it is built only once.
    static const char* const lines[] = {
        "kvb10cfg 0.1",
        "",
        "I. KOMUNIKACJA",
        "",
        "1. Ustaw szybkość transmisji w polu \"Szybkość\" (domyślnie 19200 bit/s)",
        "   oraz parzystość w polu \"Parzystość\" (domyślnie even).",
        "   W polu \"Czas odp.\" podaj, ile milisekund czekać na odpowiedź",
        "   (domyślnie 40; więcej dla wolnych urządzeń). Obowiązuje od",
        "   następnego wyboru portu.",
        "2. Wybierz port szeregowy w polu \"Port szer\".",
        "   Kwadrat obok pola portu pokazuje stan połączenia:",
        "     zielony - port otwarty, połączenie gotowe,",
        "     czerwony - wybranego portu nie można otworzyć",
        "                (albo urządzenie zostało odłączone),",
        "     szary    - żaden port nie jest podłączony.",
        "   Pozycja \"odłączony\" zamyka port.",
        "3. Wybierz typ przetwornika w polu \"Typ\". Program wczyta i pokaże",
        "   mapę rejestrów tego przetwornika (pliki *.dat w katalogu programu).",
        "4. Wpisz adres przetwornika na magistrali w polu \"Adres\"",
        "   (od 1 do 247, domyślnie 1).",
        "",
        "II. ZAPIS I ODCZYT WARTOŚCI REJESTRÓW MODBUS",
        "",
        "1. Dwukrotne kliknięcie nazwy rejestru odczytuje rejestr i pokazuje",
        "   jego wartość w kolumnie \"Wartość\" (klawiatura: strzałki wybierają",
        "   rejestr, Enter go odczytuje, F2 otwiera edycję wartości).",
        "2. Dwukrotne kliknięcie nazwy grupy odczytuje kolejno wszystkie",
        "   rejestry grupy.",
        "3. Rejestry do zapisu mają adresy w kolorze niebieskim,",
        "   rejestry tylko do odczytu - w kolorze czarnym.",
        "4. Wartość rejestru do zapisu zmienia się dwukrotnym kliknięciem",
        "   jej pola, wpisaniem nowej wartości i zatwierdzeniem klawiszem Enter.",
        "   Wartość zostaje wysłana do przetwornika i przez chwilę jest",
        "   pokazana w kolorze czerwonym.",
        "5. Niektóre rejestry mają listę dozwolonych wartości (opcje).",
        "   Kliknięcie opcji wysyła jej wartość do przetwornika.",
        "   Opcje bajtowe zmieniają tylko wartość rejestru; rejestr zapisuje",
        "   się potem przyciskiem \"Zapisz\".",
        "6. Wartość można też wpisać w polu \"Wartość\" z prawej strony okna",
        "   i wysłać przyciskiem \"Zapisz\".",
        "",
        "UWAGA: zmiany szybkości, parzystości lub adresu przetwornika zaczynają",
        "działać dopiero po zresetowaniu przetwornika przyciskiem \"Reset\".",
        "Po resecie trzeba zmienić ustawienia połączenia w programie tak,",
        "aby odpowiadały nowym ustawieniom przetwornika.",
        "",
        "III. REJESTRACJA",
        "",
        "1. Rejestracja polega na cyklicznym odczycie jednego wybranego rejestru",
        "   (zwykle rejestru o nazwie \"SIG\").",
        "2. Kliknij rejestr w oknie rejestrów, a potem przycisk \">\" albo",
        "   polecenie \"Rejestracja\" z menu kontekstowego okna rejestrów.",
        "3. Na początku rejestracji w oknie logów pojawia się nagłówek: data,",
        "   typ przetwornika, adres oraz nazwa i adres rejestru.",
        "4. Każdy zarejestrowany wpis zawiera czas odczytu i odczytaną wartość,",
        "   rozdzielone tabulatorem.",
        "5. W czasie rejestracji okno rejestrów i pole okresu są zablokowane.",
        "6. Ponowne naciśnięcie przycisku \">\" kończy rejestrację.",
        "7. Po zakończeniu rejestracji log można zapisać do pliku poleceniem",
        "   \"Zapisz do pliku\" z menu kontekstowego okna logów.",
        "",
        "IV CZAS REJESTRACJI",
        "",
        "1. Czas między kolejnymi odczytami wpisuje się w polu \"Okres\"",
        "   w milisekundach (domyślnie 1000 ms).",
        "2. Nowy okres obowiązuje od następnej rejestracji.",
        "3. Jeżeli odczyt trwa dłużej niż okres, kolejny odczyt następuje",
        "   zaraz po zakończeniu poprzedniego.",
        "",
        "KALIBRACJA",
        "",
        "1. Jeżeli mapa przetwornika ma rejestr kalibracyjny (\"R2\"), pod oknami",
        "   rejestrów i logów widać wykres kalibracji.",
        "2. Kliknij rejestr \"R2\", a potem polecenie \"Kalibracja\" z menu",
        "   kontekstowego okna rejestrów. Rejestr jest odczytywany co okres,",
        "   a każda odczytana wartość powiększa słupek tej wartości na wykresie.",
        "3. Obok wykresu: najczęstsza wartość, liczba wierszy logu, liczba",
        "   odczytów, średnia, odchylenie standardowe i rozrzut (max - min).",
        "4. Ponowne naciśnięcie przycisku \">\" kończy kalibrację.",
        "",
        "Okno logów:",
        "  \"Wyczyść\"             - czyści okno logów,",
        "  \"Kopiuj\"              - zaznacza cały tekst (skopiuj go klawiszami Ctrl+C),",
        "  \"Zapisz do pliku\"     - zapisuje log do wybranego pliku,",
        "  \"Log\"                 - wiersze nagłówków grup i rejestracji,",
        "  \"Czysc Automatycznie\" - czyszczenie okna na początku rejestracji,",
        "  \"Debug\"               - wiersze z ramkami zapytania i odpowiedzi.",
        "",
        "Log zapisuje się też sam przy zamykaniu programu do pliku kvb10cfg.log.",
        "",
        "=========================================================",
        "aktualizacje: README.md w katalogu programu",
        "kontakt: zob. README.md",
    };
    QStringList list;
    // fromUtf8 is needed because the lines contain Polish letters outside ASCII; a Latin-1
    // conversion would garble them.
    for (const char* line : lines) list << QString::fromUtf8(line);
    // The lines are joined with '\n' only between them, so the text has no trailing newline.
    return list.join(u'\n');
}

// The Qt::Window flag makes this a separate top-level window even when it has a parent.
TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("Pomoc"));
    // This is only the starting position and size. ShowWithin clamps it each time the window is
    // shown.
    setGeometry(713, 245, 853, 750);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName("Memo2");
    Memo2->setReadOnly(true);
    Memo2->setFrameShape(QFrame::Box);
    // Lines never wrap, and both scroll bars are always shown, so long lines scroll sideways
    // instead of reflowing.
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Cousine"));
    // A pixel size keeps the text the same size on screens with different DPI settings.
    font.setPixelSize(15);
    Memo2->setFont(font);
    QPalette palette = Memo2->palette();
    // The pane's background and text colours are set in its palette, so they do not follow the
    // system colour theme.
    palette.setColor(QPalette::Base, QColor(255, 251, 240));  // cream
    palette.setColor(QPalette::Text, Qt::black);
    Memo2->setPalette(palette);
    Memo2->setPlainText(HelpText());

    auto* layout = new QVBoxLayout(this);
    // Zero margins let the text pane fill the whole window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo2);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Closing a window without the delete-on-close attribute only hides it, so the same window can
    // be shown again.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void TForm2::ShowWithin(const QRect& available) {
    // The available area shrinks by FrameMargins of this window before clamping. The client
    // geometry therefore leaves room for the frame inside `available`.
    setGeometry(ClampedInto(geometry(), available.marginsRemoved(FrameMargins(*this))));
    show();
    // raise brings an already open window to the front. activateWindow gives it the keyboard
    // focus, so Escape works at once.
    raise();
    activateWindow();
}

}  // namespace kvb

#include "tools/halvwrite/sample_words.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "halvkit/core/text_encoding.h"

namespace halvwrite {

namespace {

using Line = std::pair<std::size_t, std::string_view>;

// clang-format off
// The build menu's buttons, by category and place.
constexpr std::string_view kMilitary[] = {
    "Wachturm", "Festungsturm", "Stadtmauer", "Stadttor", "Burg", "Festung", "Zitadelle", "Kaserne",
    "Exerzierplatz", "Waffenkammer"};
constexpr Line kRoads[] = {
    {1, "Platz"}, {2, "Mauer"}, {3, "Turm"}, {4, "Feldweg"}, {5, "Brücke"}, {6, "Pflasterplatz"},
    {7, "Steintor"}};
constexpr Line kMines[] = {{0, "Erzmine"}, {2, "Goldmine"}, {3, "Tiefe Erzmine"}};
constexpr Line kDemolish[] = {{1, "Wege entfernen"}, {2, "Felder entfernen"}};
constexpr Line kWorkshops[] = {
    {2, "Bäckerei"}, {3, "Fleischerei"}, {4, "Tabakwaren"}, {6, "Färberei"}, {8, "Goldschmied"},
    {9, "Erzschmelze"}, {10, "Werkzeugschmiede"}, {12, "Schwertschmiede"}, {13, "Büchsenmacher"},
    {14, "Kanonengießerei"}, {15, "Steinmetz"}};
constexpr Line kFarms[] = {
    {2, "Jagdhütte"}, {3, "Rinderfarm"}, {6, "Gewürzplantage"}, {7, "Zuckerrohrplantage"},
    {8, "Baumwollplantage"}, {9, "Weingut"}, {10, "Kakaoplantage"}, {11, "Getreidefarm"},
    {12, "Tabakfeld"}, {13, "Gewürzfeld"}, {14, "Zuckerrohrfeld"}, {15, "Baumwollfeld"}, {16, "Weinberg"},
    {17, "Kakaofeld"}, {18, "Weide"}};
constexpr Line kHarbour[] = {
    {1, "Kontor II"}, {2, "Kontor III"}, {3, "Kontor IV"}, {5, "Werft"}, {6, "Große Werft"},
    {7, "Hafenmauer"}};
constexpr Line kPublic[] = {
    {2, "Kapelle"}, {3, "Wirtshaus"}, {4, "Schule"}, {5, "Badehaus"}, {6, "Arzt"}, {7, "Kirche"},
    {8, "Hochschule"}, {9, "Theater"}, {10, "Galgen"}, {11, "Feuerwehr"}, {12, "Marktplatz"},
    {13, "Kathedrale"}, {14, "Schloss"}, {15, "Triumphbogen"}};

// Pieces of landscape that the status line names.
constexpr std::string_view kLandscape[] = {
    "Eingeborenendorf", "Eingeborenenhütte", "Eingeborenenhaus", "Steg", "Häuptlingshaus",
    "Ruine", "Eingestürzte Mauer", "Verlassene Hütte", "Trümmer", "Brandstätte", "Felsen",
    "Brandung", "Riff", "Wrack", "Krater", "Feldrain", "Denkmal"};
constexpr Line kFigureKinds[] = {{0, "Einheit"}, {5, "Pionier"}, {6, "Späher"}, {7, "Krieger"}};
constexpr Line kWares[] = {{0, "Leer"}};

// The help lines of the bars and panels.
constexpr Line kBar[] = {
    {0, "Die Karte: Linksklick wählt, Rechtsklick gibt Befehle"},
    {1, "Die Übersichtskarte: klicken, um dorthin zu blicken"},
    {2, "Ansicht nach links drehen"},
    {3, "Ansicht nach rechts drehen"},
    {4, "Näher heran"},
    {5, "Weiter weg"},
    {6, "Bauen"},
    {7, "Einheiten"},
    {8, "Informationen"},
    {9, "Optionen"},
    {10, "Name des Schiffs: klicken zum Umbenennen"},
    {11, "Name der Stadt: klicken zum Umbenennen"},
    {31, "Benötigtes Baumaterial"},
    {32, "Hier darf nicht gebaut werden"},
    {33, "Zu wenig Geld"},
    {34, "Zu wenig Baumaterial"},
    {35, "Diese Ware nicht mehr verkaufen"},
    {36, "Diese Ware nicht mehr kaufen"},
    {37, "Verkaufspreis senken"},
    {38, "Einkaufspreis senken"},
    {39, "Verkaufspreis erhöhen"},
    {40, "Einkaufspreis erhöhen"},
    {41, "Eine Ware zum Verkauf wählen"},
    {42, "Eine Ware zum Einkauf wählen"},
    {43, "Verkaufspreis einstellen"},
    {44, "Einkaufspreis einstellen"},
    {45, "Waren kaufen"},
    {46, "Waren verkaufen"},
    {47, "Waren von den Eingeborenen eintauschen"},
    {48, "Waren den Eingeborenen geben"},
    {49, "Eine Tonne auf einmal"},
    {50, "Fünf Tonnen auf einmal"},
    {51, "Zehn Tonnen auf einmal"},
    {52, "Alles auf einmal"},
    {53, "Die Bewohner des Hauses"},
    {54, "Der Stand der Bewohner"},
    {55, "Steuern senken"},
    {56, "Steuern erhöhen"},
    {57, "Steuersatz einstellen"},
    {58, "Der Steuersatz dieses Standes"},
    {59, "Was die Bewohner verbrauchen"},
    {60, "Was die Bewohner zum Aufstieg brauchen"},
    {61, "Holz für den Ausbau"},
    {62, "Kein Marktplatz in Reichweite"},
    {63, "Keine Kapelle in Reichweite"},
    {64, "Kein Wirtshaus in Reichweite"},
    {65, "Keine Schule in Reichweite"},
    {66, "Kein Badehaus in Reichweite"},
    {67, "Kein Arzt in Reichweite"},
    {68, "Keine Kirche in Reichweite"},
    {69, "Kein Theater in Reichweite"},
    {70, "Ohne Marktplatz wächst das Haus nicht"},
    {71, "Ohne Kapelle wächst das Haus nicht"},
    {72, "Ohne Wirtshaus wächst das Haus nicht"},
    {73, "Ohne Schule wächst das Haus nicht"},
    {74, "Ohne Badehaus wächst das Haus nicht"},
    {75, "Ohne Arzt wächst das Haus nicht"},
    {76, "Ohne Kirche wächst das Haus nicht"},
    {77, "Ohne Theater wächst das Haus nicht"},
    {78, "Das Haus wächst"},
    {79, "Das Haus bleibt, wie es ist"},
    {80, "Das Haus schrumpft"},
    {81, "Das Wohnhaus"},
    {82, "Soldaten dieser Art ausbilden"},
    {83, "Unterhalt der Truppe"},
    {84, "Einheit entlassen"},
    {85, "Ausbildung abbrechen"},
    {86, "Ausbildung beginnen"},
    {87, "Bauauftrag geben"},
    {88, "Bau abbrechen"},
    {89, "Laderaum"},
    {90, "Kanonen"},
    {91, "Geschwindigkeit"},
    {92, "Tuch für die Segel"},
    {93, "Holz für den Rumpf"},
    {94, "Das Schiff in Bau"},
    {95, "Kleines Handelsschiff"},
    {96, "Großes Handelsschiff"},
    {97, "Kleines Kriegsschiff"},
    {98, "Großes Kriegsschiff"},
    {99, "Die Werft arbeitet: klicken zum Anhalten"},
    {100, "Die Werft ruht: klicken zum Starten"},
    {101, "Die Bauzeit"},
    {102, "Die Baukosten"},
    {103, "Schiff ausbessern"},
    {104, "Mit den Piraten verhandeln"},
    {105, "Schiff zum Verkauf anbieten"},
    {106, "Angebot zurückziehen"},
    {107, "Das Schiff eines anderen"},
    {108, "Handeln"},
    {109, "Handelsroute bearbeiten"},
    {110, "Die Route läuft: klicken zum Anhalten"},
    {111, "Die Route steht: klicken zum Starten"},
    {116, "Preis senken"},
    {117, "Preis erhöhen"},
    {118, "Der Preisaufschlag"},
    {120, "Kanone aufsetzen"},
    {122, "Kontor gründen"},
    {123, "Waren umladen"},
    {124, "Zerstreuen"},
    {125, "Insel erkunden"},
    {128, "Alle anhalten"},
    {146, "Die Erzeugung des Betriebs"},
    {147, "Der Betrieb läuft: klicken zum Anhalten"},
    {148, "Der Betrieb steht: klicken zum Starten"},
    {149, "Der Karren holt Rohstoffe: klicken zum Abstellen"},
    {150, "Der Karren steht: klicken zum Einsetzen"},
    {151, "Waren zum Verkauf"},
    {152, "Waren zum Einkauf"},
    {153, "Der Lagerbestand"},
    {154, "Baumaterial frei: klicken zum Sperren"},
    {155, "Baumaterial gesperrt: klicken zum Freigeben"},
    {156, "Kein Handelskarren auf der Insel"},
    {157, "Der Handelskarren der Insel"},
    {158, "Ware einladen"},
    {159, "Alles einladen"},
    {160, "Ware ausladen"},
    {161, "Lebensmittel"},
    {162, "Rohstoffe"},
    {163, "Fertigwaren"},
    {164, "Waffen"},
    {165, "Liste blättern"},
    {166, "Umladen"},
    {167, "Handeln"},
    {168, "Route"},
    {169, "Anhalten"},
    {170, "Spiel fortsetzen"},
    {171, "Neues Spiel"},
    {172, "Spiel laden"},
    {173, "Spiel speichern"},
    {174, "Spiel beenden"},
    {175, "Ein freier Spielstand"},
    {176, "Die Mitspieler dieses Spielstands"},
    {177, "Spielstände"},
    {178, "Musik"},
    {179, "Sprache und Videos"},
    {180, "Bildschirm"},
    {181, "Das Ziel der Mission zeigen"},
    {182, "Liste blättern"},
    {183, "Musik leiser"},
    {184, "Musik lauter"},
    {185, "Geräusche leiser"},
    {186, "Geräusche lauter"},
    {187, "Sprache leiser"},
    {188, "Sprache lauter"},
    {189, "Die Stücke der Reihe nach"},
    {190, "Die Stücke durcheinander"},
    {191, "Ein Stück wiederholen"},
    {192, "Musik an: klicken zum Abschalten"},
    {193, "Musik aus: klicken zum Einschalten"},
    {194, "Geräusche an: klicken zum Abschalten"},
    {195, "Geräusche aus: klicken zum Einschalten"},
    {196, "Dieses Stück spielen"},
    {197, "Stück an: klicken zum Auslassen"},
    {198, "Stück ausgelassen: klicken zum Aufnehmen"},
    {208, "Einen Tribut anbieten"},
    {216, "Verträge"},
    {217, "Die Wertung der Spieler"},
    {228, "Gewählt: klicken zum Abwählen"},
    {229, "Nicht gewählt: klicken zum Wählen"},
    {230, "Videos an: klicken zum Abschalten"},
    {231, "Videos aus: klicken zum Einschalten"},
    {232, "Videos im Fenster"},
    {233, "Videos bildschirmfüllend"},
    {234, "Meldung gesprochen: klicken zum Abschalten"},
    {235, "Meldung stumm: klicken zum Einschalten"},
    {236, "Sprache an: klicken zum Abschalten"},
    {237, "Sprache aus: klicken zum Einschalten"},
    {238, "Schiff versenken"}};

// The game's own lines: the residents' classes, labels of the panels and
// the notes over the buildings.
constexpr Line kGame[] = {
    {1, "Ertrag"}, {3, "Pioniere"}, {4, "Siedler"}, {5, "Bürger"}, {6, "Kaufleute"},
    {7, "Aristokraten"}, {9, "Lagerbestand"}, {12, "Arbeiter"}, {13, "Auslastung"}, {14, "Erzeugung"},
    {16, "Bedarf"}, {17, "Lager voll"}, {20, "Rohstoff fehlt"}, {32, "Speichern"}, {33, "Laden"},
    {34, "Beenden"}, {38, "Übersicht"}, {44, "Verkaufspreis:"}, {52, "Laden und löschen"},
    {56, "Kein Handel"}, {57, "Lagerhaltung"}, {66, "Umsatz"}, {71, "Soldaten"}, {72, "Militär"},
    {77, "In Ausbildung"}, {79, "Tribut"}, {81, "Wertung"}, {82, "Punkte"}};

// The messages of the bar.
constexpr std::string_view kMessages[] = {
    "Ein neues Schiff ist vom Stapel gelaufen.", "Ein Schiff wird angegriffen!", "Ein Schiff ist gesunken.",
    "Piraten sind gesichtet worden.", "In der Stadt brennt es!", "Die Pest ist ausgebrochen!",
    "Ein Räuber treibt sein Unwesen.", "Ein Vulkan ist ausgebrochen!", "Eine Dürre plagt die Insel.",
    "Die Bewohner sind unzufrieden.", "Die Bewohner verlassen die Stadt.", "Die Stadt ist gewachsen.",
    "Ein Haus ist aufgestiegen.", "Es fehlen Lebensmittel.", "Es fehlt Stoff.", "Es fehlt Baumaterial.",
    "Das Lager ist voll.", "Einem Betrieb fehlen Rohstoffe.", "Die Kasse ist leer!",
    "Ein Handelsvertrag wird angeboten.", "Ein Handelsvertrag ist geschlossen.",
    "Der Handelsvertrag ist gekündigt.", "Frieden wird angeboten.", "Frieden ist geschlossen.",
    "Der Krieg ist erklärt!", "Ein Tribut ist gezahlt.", "Eingeborene greifen an!",
    "Ein Kontor wird angegriffen!", "Eine Stadt ist erobert.", "Eine Stadt ging verloren.",
    "Soldaten sind ausgebildet.", "Ein Turm wird angegriffen!", "Ein Gebäude ist zerstört.",
    "Ein Schiff steht zum Verkauf.", "Ein Schiff ist verkauft.", "Ein freier Händler ist da.",
    "Ein Schatz ist gefunden!", "Eine neue Insel ist entdeckt.", "Die Insel ist erkundet.",
    "Erz ist gefunden.", "Gold ist gefunden.", "Das Schiff hat sein Ziel erreicht.",
    "Die Handelsroute ist unterbrochen.", "Das Schiff ist voll beladen.", "Die Werft hat ein Schiff fertig.",
    "Ein Denkmal ist errichtet.", "Die Bürger feiern ein Fest.", "Die Steuern sind zu hoch.",
    "Ein Mitspieler hat aufgegeben.", "Ein Mitspieler hat das Spiel verlassen.", "Die Mission ist erfüllt!",
    "Die Mission ist gescheitert.", "Das Spiel ist gespeichert.", "Das Spiel ist geladen.",
    "Eine Nachricht ist eingetroffen.", "Der Feind rückt an!", "Die Feuerwehr löscht den Brand.",
    "Der Arzt hat die Pest besiegt.", "Die Ernte ist verdorrt.", "Ein Sturm zieht auf."};

// Names for new cities and ships.
constexpr std::string_view kCities[] = {
    "Nordhafen", "Lindenau", "Falkenried", "Seeburg", "Rabenstein", "Möwenort", "Eichwald", "Sandbucht",
    "Hohenklipp", "Bernsdorf", "Kranichfeld", "Wellenau", "Steinhaven", "Grünwiek", "Ostersand",
    "Fischbach", "Dünenrode", "Leuchtenberg", "Tannhöh", "Klippstedt", "Ankersund", "Wiesenhall",
    "Salzkamp", "Brückenau"};
constexpr std::string_view kShips[] = {
    "Albatros", "Seeadler", "Möwe", "Delphin", "Nordwind", "Morgenstern", "Wellenreiter", "Sturmvogel",
    "Kormoran", "Seestern", "Hoffnung", "Fortuna", "Meerjungfrau", "Goldener Hirsch", "Schwalbe", "Walross",
    "Pelikan", "Silberpfeil", "Abendrot", "Brise", "Eisvogel", "Seepferdchen", "Kompass", "Seelöwe"};

// The campaigns' missions, five to a campaign.
constexpr Line kCampaigns[] = {
    {0, "Neues Land"}, {1, "Die erste Ernte"}, {2, "Stürmische See"}, {3, "Der Handelsweg"},
    {4, "Die große Stadt"}, {7, "Der Leuchtturm"}, {8, "Die Flotte"}, {9, "Das Ende der Küste"},
    {10, "Aufbruch ins Inselreich"}, {11, "Die Gewürzinseln"}, {12, "Der Pakt"}, {13, "Verrat"},
    {14, "Die Krone der Inseln"}, {15, "Unter Piraten"}, {16, "Das Versteck"}, {17, "Die Jagd"},
    {18, "Der letzte Hafen"}, {19, "Freie See"}, {20, "Der Vulkan"}, {21, "Asche und Glut"},
    {22, "Neubeginn"}, {23, "Die Feuerinsel"}, {24, "Ruhe nach dem Sturm"}, {25, "Der Kaiser ruft"},
    {26, "Die Belagerung"}, {27, "Der Entsatz"}, {28, "Die Schlacht am Riff"}, {29, "Der Frieden"}};

constexpr std::string_view kEndlessKinds[] = {
    "Leichtes Endlosspiel", "Mittleres Endlosspiel", "Schweres Endlosspiel", "Friedliches Spiel",
    "Handelsspiel", "Eroberungsspiel"};
constexpr std::string_view kTutorialKinds[] = {"Entdecken und gründen", "Besiedeln", "Handeln", "Seeschlacht"};

// The tutorial's pages, six lines each: discovering and founding a Kontor,
// settling, trading, a sea battle and a land battle.
constexpr std::string_view kTutor[] = {
    "Willkommen, Kapitän!", "In diesem Kapitel entdeckt ihr eine Insel", "und gründet dort euer erstes Kontor.",
    "Euer Schiff liegt schon bereit,", "beladen mit Holz, Werkzeug und Geld.", "Klickt auf den Pfeil, um zu beginnen.",

    "Wählt euer Schiff mit der linken Maustaste.", "Klickt dann mit der rechten Maustaste",
    "auf das Meer vor der Insel im Osten.", "Das Schiff segelt zu der Stelle,", "die ihr angeklickt habt.",
    "Wartet, bis es die Küste erreicht.",

    "Das Schiff liegt vor der Insel.", "Bevor ihr baut, solltet ihr wissen,",
    "was auf der Insel wächst und lagert.", "Klickt auf die Schaltfläche Erkunden.",
    "Das Schiff umrundet dann die Insel", "und meldet, was es gefunden hat.",

    "Auf dieser Insel gibt es kein Erz.", "Ohne Erz fehlt euch später Eisen", "für Werkzeug und Waffen.",
    "Segelt weiter zur nächsten Insel", "und erkundet auch diese.", "Die kleine Karte hilft beim Suchen.",

    "Diese Insel trägt Erz und gutes Land.", "Hier lohnt sich ein Kontor.", "Klickt auf Kontor gründen und wählt",
    "einen Platz an der Küste.", "Die Statuszeile zeigt, was der Bau kostet.",
    "Ein Klick auf die Küste setzt das Kontor.",

    "Euer Kontor steht.", "Nun muss die Ladung an Land.", "Segelt das Schiff dicht an das Kontor.",
    "Nur ein Schiff am Kontor kann", "Waren ein- und ausladen.", "Wählt danach wieder das Schiff.",

    "Das Schiff liegt am Kontor.", "Klickt auf die Schaltfläche Umladen.", "Es öffnet sich eine Seite mit der",
    "Ladung des Schiffs und dem Lager", "des Kontors.", "Von dort bringt ihr die Waren an Land.",

    "Klickt auf eine Ware im Laderaum,", "um sie ins Kontor zu bringen.", "Holz und Werkzeug braucht ihr",
    "für die ersten Gebäude.", "Ladet alles aus, bis der", "Laderaum leer ist.",

    "Gut gemacht!", "Ihr habt eine Insel entdeckt", "und euer erstes Kontor gegründet.",
    "Im nächsten Kapitel baut ihr", "eine kleine Siedlung auf.", "Klickt auf Weiter, wenn ihr bereit seid.",

    "Jede Siedlung beginnt mit Holz.", "Öffnet das Baumenü und wählt", "unter den Höfen das Forsthaus.",
    "Setzt es nahe an das Kontor,", "wo viele Bäume stehen.", "Der Förster schlägt Holz für euch.",

    "Eure Siedler brauchen Nahrung.", "Im Hafenmenü findet ihr die Fischerhütte.", "Baut sie an die Küste,",
    "damit der Fischer ausfahren kann.", "Fisch ist die erste Nahrung", "eurer Bewohner.",

    "Förster und Fischer müssen ihre Waren", "zum Kontor bringen können.", "Wählt im Straßenmenü den Weg",
    "und zieht ihn mit gedrückter Maustaste", "vom Kontor zu beiden Gebäuden.",
    "Nur verbundene Betriebe liefern.",

    "Nun braucht ihr Bewohner.", "Baut im Menü der öffentlichen Gebäude", "mindestens vier Wohnhäuser.",
    "Stellt sie nahe an das Kontor,", "damit der Markt sie erreicht.", "Siedler ziehen von selbst ein.",

    "Eure ersten Siedler sind eingezogen.", "Schaltet auf die Informationsseite",
    "und klickt auf eines der Häuser.", "Dort seht ihr, wie viele Menschen", "darin wohnen und was ihnen fehlt.",
    "Zufriedene Bewohner zahlen Steuern.",

    "Eure Siedler möchten Kleidung.", "Für Stoffe braucht ihr zuerst Wolle.", "Baut unter den Höfen eine Schaffarm",
    "auf freies Grasland.", "Die Schafe brauchen viel Platz", "rund um den Hof.",

    "Aus Wolle webt die Weberei Stoffe.", "Ihr findet sie im Handwerksmenü.", "Setzt sie zwischen Schaffarm",
    "und Kontor.", "Die Weberei holt die Wolle selbst", "und liefert die Stoffe ins Lager.",

    "Die Weberei ist noch ohne Weg.", "Verbindet sie mit einer Straße", "mit dem Kontor.",
    "Ohne Weg kommen weder Wolle", "noch Stoffe voran.", "Der Weg darf auch um Häuser führen.",

    "Zum Schluss braucht die Siedlung", "einen Marktplatz.", "Baut ihn im Menü der öffentlichen Gebäude",
    "mitten zwischen die Häuser.", "Vom Markt holen sich die Bewohner", "alles, was im Lager liegt.",

    "Ausgezeichnet!", "Eure Siedlung wächst und gedeiht.", "Häuser, Höfe und Werkstätten",
    "arbeiten zusammen.", "Im nächsten Kapitel lernt ihr,", "mit anderen Städten zu handeln.",

    "Handel braucht einen Vertrag.", "Öffnet auf der Informationsseite", "die Verträge.",
    "Bietet dem Nachbarn dort einen", "Handelsvertrag an.", "Wartet dann auf seine Antwort.",

    "Der Handelsvertrag gilt.", "Nun dürfen eure Schiffe", "in seinem Hafen handeln.",
    "Wählt euer Schiff und segelt", "mit der rechten Maustaste", "zu eurem Kontor.",

    "Ladet Waren für den Verkauf.", "Am Kontor öffnet ihr mit Umladen", "das Lager.",
    "Nehmt Stoffe und Werkzeug an Bord,", "die Nachbarn brauchen sie.", "Behaltet genug für eure Stadt.",

    "Die Ladung ist an Bord.", "Segelt nun zur Stadt des Nachbarn.", "Sein Kontor erkennt ihr",
    "an seiner Flagge.", "Legt dicht am Kontor an,", "damit ihr handeln könnt.",

    "Ihr seid beim Nachbarn angekommen.", "Schaut euch seinen Markt an:", "Klickt auf sein Kontor, um zu sehen,",
    "was er kauft und verkauft.", "Die Preise stehen neben", "den Waren.",

    "Klickt auf Handeln,", "um die Handelsseite zu öffnen.", "Wählt eine Ware aus eurem",
    "Laderaum und verkauft sie.", "Jeder Klick verkauft eine", "Menge zum genannten Preis.",

    "Nun kauft ihr ein.", "Der Nachbar bietet Waren an,", "die euch fehlen.",
    "Klickt auf eine Ware in seinem Angebot,", "um sie an Bord zu nehmen.", "Achtet auf euer Geld.",

    "Der Handel ist abgeschlossen.", "Segelt mit der neuen Ladung", "zurück zu eurem Kontor",
    "und ladet sie dort aus.", "So tauschen Städte, was", "jede am besten herstellt.",

    "Sehr gut!", "Ihr habt euren ersten Handel", "mit einem Nachbarn getrieben.", "Auf Handelsrouten fahren",
    "Schiffe das später von selbst.", "Im nächsten Kapitel wird gekämpft.",

    "Piraten bedrohen eure Küste.", "Zeit, eure Flotte zu führen.", "Ihr habt mehrere Kriegsschiffe.",
    "Je mehr Kanonen ein Schiff trägt,", "desto stärker schießt es.", "Klickt auf Weiter, um zu beginnen.",

    "Wählt zuerst euer großes Kriegsschiff.", "Klickt es mit der linken Maustaste an.", "Die Seite rechts zeigt",
    "seinen Zustand und seine Kanonen.", "Ein beschädigtes Schiff", "segelt langsamer.",

    "Ein Kriegsschiff kämpft", "nur mit Kanonen an Bord.", "Habt ihr Kanonen im Laderaum,",
    "könnt ihr sie aufsetzen.", "Jede aufgesetzte Kanone", "verstärkt die Breitseite.",

    "Greift das Piratenschiff an.", "Klickt mit der rechten Maustaste", "auf das feindliche Schiff.",
    "Euer Schiff segelt heran", "und feuert, sobald es nah genug ist.", "Behaltet seinen Zustand im Auge.",

    "Ein Schiff allein ist verwundbar.", "Wählt eure anderen Schiffe", "und schickt sie ebenfalls",
    "gegen den Feind.", "Mehrere Schiffe zugleich", "entscheiden die Schlacht.",

    "Schiffe können eine Küste bewachen.", "Wählt ein Schiff und klickt", "auf die Schaltfläche Patrouille.",
    "Das Schiff fährt dann zwischen", "zwei Punkten hin und her", "und greift Feinde von selbst an.",

    "Klickt nun auf der Karte", "den fernen Punkt der Patrouille an.", "Das Schiff beginnt sofort,",
    "die Strecke abzufahren.", "Ein Klick auf Anhalten", "beendet die Patrouille.",

    "Sieg auf See!", "Die Piraten sind vertrieben", "und eure Küste ist sicher.",
    "Bessert beschädigte Schiffe", "in eurer Werft aus.", "Im letzten Kapitel kämpft ihr an Land.",

    "Ein Feind hat auf einer Insel", "Soldaten an Land gebracht.", "Eure Truppen warten auf einem Schiff.",
    "Soldaten, Reiter und Kanonen", "kämpfen jeweils anders.", "Klickt auf Weiter, um zu beginnen.",

    "Wählt das Schiff mit den Truppen", "und segelt es an die Küste", "nahe dem Feind.",
    "Sucht einen Strand,", "an dem ihr landen könnt.", "Haltet Abstand zu feindlichen Türmen.",

    "Das Schiff liegt an der Küste.", "Klickt auf eine Einheit im Laderaum,", "um sie an Land zu setzen.",
    "Setzt alle Truppen ab,", "bevor ihr angreift.", "An Land sammeln sie sich am Strand.",

    "Wählt mehrere Einheiten zugleich:", "Zieht mit gedrückter linker Maustaste", "einen Rahmen um sie.",
    "Alle Einheiten im Rahmen", "gehorchen dann gemeinsam.", "Die Seite rechts zeigt die Gruppe.",

    "Reiter sind schnell.", "Wählt nur die Reiter aus", "und greift mit der rechten Maustaste",
    "die feindlichen Kanonen an.", "Kanonen wehren sich schlecht", "gegen einen schnellen Angriff.",

    "Jetzt folgt das Fußvolk.", "Wählt Soldaten und Musketiere", "und greift die feindlichen",
    "Soldaten an.", "Musketiere schießen aus der Ferne,", "Soldaten kämpfen Mann gegen Mann.",

    "Der Feind ist geschlagen!", "Ihr habt alle Kapitel", "des Lehrgangs gemeistert.",
    "Nun kennt ihr Bauen, Handeln", "und Kämpfen.", "Viel Glück in der Neuen Welt!"};

// The tutorial's speech bubbles, two lines each.
constexpr std::string_view kBubbles[] = {
    "Willkommen!", "Hier lernt ihr die ersten Schritte.",
    "Dies ist die Karte.", "Hier spielt sich alles ab.",
    "Rechts liegt die Steuerleiste.", "Von dort erreicht ihr alles.",
    "Die Bauseite", "Hier wählt ihr Gebäude.",
    "Diese Seite braucht ihr", "in diesem Kapitel nicht.",
    "Die Informationsseite", "zeigt, was ihr gewählt habt.",
    "Erkunden", "zeigt, was die Insel bietet.",
    "Kontor gründen", "setzt euer erstes Gebäude.",
    "Umladen", "öffnet das Lager des Kontors.",
    "Die Übersichtskarte", "zeigt die ganze Welt.",
    "Das Straßenmenü", "für Wege und Plätze.",
    "Die Statuszeile", "erklärt, worauf ihr zeigt.",
    "Euer Geld", "steht oben links.",
    "Das Handwerksmenü", "für Werkstätten.",
    "Das Menü der Höfe", "für Felder und Tiere.",
    "Das Hafenmenü", "für Fischer und Werften.",
    "Öffentliche Gebäude", "für Häuser und Markt.",
    "Klickt auf euer Schiff,", "um es zu wählen.",
    "Rechtsklick auf das Meer:", "Das Schiff segelt dorthin.",
    "Kein Erz hier!", "Segelt zur nächsten Insel.",
    "Klickt auf eine Ware,", "um sie auszuladen.",
    "Klickt auf eine Ware im Lager,", "um sie einzuladen.",
    "Mit der rechten Maustaste", "gebt ihr Befehle.",
    "Baut hier", "das Forsthaus.",
    "Baut hier", "die Fischerhütte.",
    "Zieht einen Weg", "zum Kontor.",
    "Baut hier", "vier Wohnhäuser.",
    "Klickt auf ein Haus,", "um es anzusehen.",
    "Baut hier", "die Schaffarm.",
    "So geht es", "euren Bewohnern.",
    "Baut hier", "die Weberei.",
    "Baut hier", "den Marktplatz.",
    "Klickt auf die Karte,", "um das Gebäude zu setzen.",
    "Euch fehlt Holz!", "Baut zuerst ein Forsthaus.",
    "Drehen", "wendet das Gebäude.",
    "Abreißen", "entfernt ein Gebäude.",
    "Das Lager", "zeigt eure Waren.",
    "Segelt dicht", "an das Kontor.",
    "Kapitel geschafft!", "Klickt auf Weiter.",
    "Die Statuszeile", "nennt die Baukosten.",
    "Die Verträge", "mit euren Nachbarn.",
    "Klickt auf das Kontor", "des Nachbarn.",
    "Bietet hier einen", "Handelsvertrag an.",
    "Diese Waren", "brauchen die Nachbarn.",
    "Blättert hier", "durch die Waren.",
    "Segelt zur Stadt", "des Nachbarn.",
    "Handeln", "öffnet die Handelsseite.",
    "Segelt zurück", "zu eurem Kontor.",
    "Verkauft hier", "eure Waren.",
    "Kauft hier", "beim Nachbarn ein.",
    "Kämpft weiter!", "Der Feind wankt.",
    "Schickt auch die anderen", "Schiffe in den Kampf.",
    "Lasst die übrigen Schiffe", "die Küste bewachen.",
    "Patrouille", "bewacht eine Strecke.",
    "Klickt den fernen Punkt", "der Patrouille an.",
    "Segelt an die Küste", "nahe dem Feind.",
    "Setzt die Truppen", "an Land.",
    "Zieht einen Rahmen", "um eure Truppen.",
    "Wählt nur", "die Reiter.",
    "Reiter, greift", "die Kanonen an!",
    "Fußvolk, greift", "die Soldaten an!",
    "Wählt das große", "Kriegsschiff.",
    "Setzt die Kanonen", "auf das Schiff.",
    "Los geht's!", "Klickt auf den Pfeil."};
// clang-format on

// A line the writers left to be named: empty, or its section and number.
bool unnamed(const TextSection& section, std::size_t line) {
    const std::string& text = section.lines[line];
    return text.empty() || text == section.name + " " + std::to_string(line);
}

void name_line(TextSection& section, std::size_t line, std::string_view words) {
    if (line < section.lines.size() && unnamed(section, line))
        section.lines[line] = halvkit::core::utf8_to_cp1252(words);
}

void name_lines(std::vector<TextSection>& sections, const std::string& name, std::span<const Line> lines) {
    TextSection* section = find_section(sections, name);
    if (section == nullptr) return;
    for (const auto& [line, words] : lines) name_line(*section, line, words);
}

void name_all(std::vector<TextSection>& sections, const std::string& name,
              std::span<const std::string_view> lines) {
    TextSection* section = find_section(sections, name);
    if (section == nullptr) return;
    for (std::size_t line = 0; line < lines.size(); ++line) name_line(*section, line, lines[line]);
}

}  // namespace

void add_sample_words(std::vector<TextSection>& sections) {
    name_lines(sections, "WARE", kWares);
    name_all(sections, "MILITAR", kMilitary);
    name_lines(sections, "STRASSE", kRoads);
    name_lines(sections, "BERGWERK", kMines);
    name_lines(sections, "ABRISS", kDemolish);
    name_lines(sections, "HANDWERK", kWorkshops);
    name_lines(sections, "FARM", kFarms);
    name_lines(sections, "HAFEN", kHarbour);
    name_lines(sections, "DIVERS", kPublic);
    name_all(sections, "LANDSCHAFT", kLandscape);
    name_lines(sections, "FIGKIND", kFigureKinds);
    name_lines(sections, "LEISTE", kBar);
    name_lines(sections, "GAME", kGame);
    name_all(sections, "MELDUNG", kMessages);
    name_all(sections, "STAEDTE", kCities);
    name_all(sections, "SHIPS", kShips);
    name_lines(sections, "KAMPAGNE", kCampaigns);
    name_all(sections, "ENDLESSKIND", kEndlessKinds);
    name_all(sections, "TUTOR", kTutor);
    name_all(sections, "TUTORKIND", kTutorialKinds);
    name_all(sections, "BUBBLES", kBubbles);
}

}  // namespace halvwrite

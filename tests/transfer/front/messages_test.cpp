// The catalogue against its texts written in UTF-8: a wrong code-page-437
// byte for an accented letter, a missing or extra line end, or a shifted
// index shows here.
#include <gtest/gtest.h>

#include "platform/dos/console.h"
#include "platform/dos/cp437.h"
#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"

namespace {

using namespace qx;

// The texts are in UTF-8, while the program's own are in code page 437: ü is the single byte 0x81
// there and two bytes here.
struct Texts {
  MessageId id;
  const char* english;
  const char* french;
  const char* german;
};

// The ids are plain numbers in four runs: 2 to 29, 0x4001, 0x8001, and 0xC001 to 0xC006. A text
// that moves to another position in its table therefore fails here even if a named constant moves
// with it. A new message is checked only once it has a row. Spaces at the end of a text count, as
// in the German text of 2.
const Texts CATALOGUE[] = {
    {2, "Waiting for connection ...", "Attendre connexion ...", "Auf Verbindung warten ... "},
    {3, "Transmitting ", "Transmettre ", "Senden "},
    {4, "Receiving ", "Recevoir ", "Empfangen "},
    {5, "... successful\r\n", "... succès\r\n", "... erfolgreich\r\n"},
    {6, "Bad filename\r\n", "Mauvais nom de fichier\r\n", "Falscher Dateiname\r\n"},
    {7, "Communications error\r\n", "Erreur de communication\r\n", "Kommunikationsfehler\r\n"},
    {8, "File could not be opened\r\n", "Impossible d'ouvrir fichier\r\n", "Fehler beim Öffnen einer Datei\r\n"},
    {9, "File could not be created\r\n", "Impossible de créer fichier\r\n", "Fehler beim Anlegen einer Datei\r\n"},
    {10, "Disk full or directory does not exist\r\n", "Disque plein ou répertoire inexistant\r\n",
     "Diskette voll oder Verzeichnis nicht gefunden\r\n"},
    {11, "YN", "ON", "JN"},
    {12, " - overwrite (Y/N)? ", " - Remplace (O/N)? ", " - Überschreiben (J/N)? "},
    {13, " of ", " de ", " von "},
    {14, " transferred\r\n", " transféré(s)\r\n", " übertragen\r\n"},
    {15, "\tNo files found\r\n", "\tAucun fichier trouvé\r\n", "\tKeine Dateien gefunden\r\n"},
    {16, " found\r\n", " trouvé(s)\r\n", " gefunden\r\n"},
    {17, "QX.COM must be in the current directory\r\nfor language changes to be permanent\r\n",
     "QX.COM doit être dans le répertoire courant\r\npour changer la langue en permanence\r\n",
     "QX.COM muß im gleichen Verzeichnis\r\nliegen, um die Sprache permanent zu wechseln\r\n"},
    {18, "Cannot change language in QX.COM\r\nfile is write-protected\r\n",
     "La langue ne peut pas être changée;\r\nle fichier est protégé en écriture\r\n",
     "Die Sprache in QX.COM kann nicht gewechselt\r\nwerden - Datei ist schreibgeschützt.\r\n"},
    {19, "English installed\r\n", "Français installé\r\n", "Deutsch installiert\r\n"},
    {20, "Illegal combination of switch options\r\n", "Combinaison invalide de paramètres\r\n",
     "Ungültige Parameterkombination\r\n"},
    {21, " - Failed: ", " - Echec: ", " - Nicht erfolgreich: "},
    {22, "Press the first letter of the option you require\r\n", "Taper la première lettre de l'option voulue\r\n",
     "Erster Buchstabe drücken\r\n"},
    {23, "  Transmit  Receive  Server  List  Quit",
     "  Transmettre(/t)  Recevoir(/r)  Esclave(/s)  Catalogue(/l)  Quitter",
     "  Senden(/t)  Empfangen(/r)  Bedienen(/s)  Liste(/l)  Verlassen"},
    {24, "TRSLQ", "TRECQ", "SEBLV"},
    {25, "Transmit which PC files?: ", "Fichiers à transmettre?    : ", "Welche PC Dateien senden?: "},
    {26, "To where on Corvantix?  : ", "Destination sur Corvantix? : ", "Wozu auf Corvantix?      : "},
    {27, "Receive which Corvantix files?: ", "Fichiers à recevoir? : ", "Welche Corvantix Dateien empfangen?: "},
    {28, "Receive to where on PC?       : ", "Destination sur PC?  : ", "Wozu auf PC empfangen?             : "},
    {29, "Directory of what on Corvantix?: ", "Répertoire sur Corvantix?: ", "Corvantix Verzeichnis?: "},
    {0x4001, "Switch not understood: ", "Option non valable: ", "Option nicht gültig: "},
    {0x8001, "Wrong number of arguments", "Nombre d'arguments incorrect", "Falsche Parameteranzahl"},
    {0xC001, " file", " fichier", " Datei"},
    {0xC002, " files", " fichiers", " Dateien"},
    {0xC003, "No files found", "Aucun fichier trouvé", "Keine Dateien gefunden"},
    {0xC004, "Path not found", "Répertoire non trouvé", "Verzeichnis nicht gefunden"},
    {0xC005, "Access denied", "Accès refusé", "Zugriff verweigert"},
    {0xC006, "Undefined DOS error", "Erreur DOS non définie", "DOS Fehler"},
};

// The language is a global that every test here changes.
class Catalogue : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT, so the next test in the process does not inherit a language
  // left behind.
  void TearDown() override { language = LANG_GERMAN; }
};

TEST_F(Catalogue, EveryTextInEveryLanguage) {
  for (const Texts& t : CATALOGUE) {
    // Indexed by the language code below, so the order must match LANG_ENGLISH, LANG_FRENCH and
    // LANG_GERMAN as 0, 1 and 2.
    const char* expected[] = {t.english, t.french, t.german};
    for (std::uint8_t l : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN}) {
      language = l;
      const char* text = message_text(t.id);
      // A null text must not reach the conversion, so this ends the test, while a wrong text is
      // only recorded and the loop goes on.
      ASSERT_NE(text, nullptr) << std::hex << t.id;
      EXPECT_EQ(dos::cp437_to_utf8(text), expected[l]) << std::hex << t.id << " language " << int(l);
    }
  }
}

// The menu letters are the first letters of the words of the menu line.
TEST_F(Catalogue, MenuKeysAreTheFirstLettersOfTheMenuWords) {
  for (std::uint8_t l : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN}) {
    language = l;
    std::string firsts;
    // A word starts at a non-space that is first in the line or follows a space. The switch in
    // "Transmettre(/t)" touches its word and adds no letter, so the French line gives TRECQ.
    std::string line = message_text(MSG_MENU_LINE);
    for (std::size_t i = 0; i < line.size(); ++i)
      if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) firsts += line[i];
    // Order counts as well as content, since the key letters and the words of the line must
    // correspond by position.
    EXPECT_EQ(firsts, message_text(MSG_MENU_KEYS));
  }
}

TEST_F(Catalogue, IdsOutsideTheTablesAndUnknownLanguagesHaveNoText) {
  language = LANG_ENGLISH;
  // These lie at the edges of the runs: 0x001E is 30, one past the last plain id, 0x4002 and
  // 0x8002 follow single entries, and 0xC000 and 0xC007 enclose the last run.
  for (int id : {0x0000, 0x001E, 0x4000, 0x4002, 0x8002, 0xC000, 0xC007, 0xFFFF})
    EXPECT_EQ(message_text(static_cast<MessageId>(id)), nullptr) << std::hex << id;
  // One past German, the highest language code.
  language = 3;
  EXPECT_EQ(message_text(MSG_WAITING), nullptr);
  std::string out;
  // The capture is given the address of a local string, so it is switched off again before that
  // string goes out of scope.
  dos::console_capture(&out);
  print_message(MSG_WAITING);
  dos::console_capture(nullptr);
  // Printing a message that has no text must write nothing at all.
  EXPECT_EQ(out, "");
}

}  // namespace

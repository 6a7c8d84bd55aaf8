// The catalogue: four tables, each with one list of texts per language in
// the order English, French, German. Texts are code page 437 (accented
// letters as octal escapes) with their own CR LF line ends.
#include "transfer/console/messages.h"

#include <cstddef>
#include <span>

namespace qx {
namespace {

const char* const MAIN_ENGLISH[] = {
    "File transfer\r\n"
    "for the Corvantix handheld\r\n"
    " \r\n"
    "Usage: qx <source> <destination> /s /t /r /l /e /f /d\r\n"
    "/s  Control communications from Corvantix\r\n"
    "/t  Transmit file to Corvantix\r\n"
    "/r  Receive file from Corvantix\r\n"
    "/l  Directory of files on Corvantix\r\n"
    "/e  Change language to English\r\n"
    "/f  Changer la langue en Fran\207ais\r\n"
    "/d  Sprache auf Deutsch wechseln\r\n"
    " \r\n"
    "Either the PC or Corvantix MUST be in Server mode for file transfer.\r\n",
    "Waiting for connection ...",
    "Transmitting ",
    "Receiving ",
    "... successful\r\n",
    "Bad filename\r\n",
    "Communications error\r\n",
    "File could not be opened\r\n",
    "File could not be created\r\n",
    "Disk full or directory does not exist\r\n",
    "YN",
    " - overwrite (Y/N)? ",
    " of ",
    " transferred\r\n",
    "\tNo files found\r\n",
    " found\r\n",
    "QX.COM must be in the current directory\r\nfor language changes to be permanent\r\n",
    "Cannot change language in QX.COM\r\nfile is write-protected\r\n",
    "English installed\r\n",
    "Illegal combination of switch options\r\n",
    " - Failed: ",
    "Press the first letter of the option you require\r\n",
    "  Transmit  Receive  Server  List  Quit",
    MENU_KEYS[LANG_ENGLISH].data(),  // a literal: ends in NUL
    "Transmit which PC files?: ",
    "To where on Corvantix?  : ",
    "Receive which Corvantix files?: ",
    "Receive to where on PC?       : ",
    "Directory of what on Corvantix?: ",
};

const char* const MAIN_FRENCH[] = {
    "Transfert de fichiers\r\n"
    "pour l'ordinateur de poche Corvantix\r\n"
    " \r\n"
    "Usage: qx <source> <destination> /s /t /r /l /e /f /d\r\n"
    "/s  Contr\223le \205 partir du Corvantix\r\n"
    "/t  Transmettre fichier vers Corvantix\r\n"
    "/r  R\202cevoir fichier provenant du Corvantix\r\n"
    "/l  R\202pertoire de fichiers sur Corvantix\r\n"
    "/e  Change language to English\r\n"
    "/f  Changer la langue en Fran\207ais\r\n"
    "/d  Sprache auf Deutsch wechseln\r\n"
    " \r\n"
    "Un des deux communicants doit \210tre en mode Esclave.\r\n",
    "Attendre connexion ...",
    "Transmettre ",
    "Recevoir ",
    "... succ\212s\r\n",  // ... succès
    "Mauvais nom de fichier\r\n",
    "Erreur de communication\r\n",
    "Impossible d'ouvrir fichier\r\n",
    "Impossible de cr\202er fichier\r\n",  // Impossible de créer fichier
    "Disque plein ou r\202pertoire inexistant\r\n",  // Disque plein ou répertoire inexistant
    "ON",
    " - Remplace (O/N)? ",
    " de ",
    " transf\202r\202(s)\r\n",  //  transféré(s)
    "\tAucun fichier trouv\202\r\n",  // 	Aucun fichier trouvé
    " trouv\202(s)\r\n",  //  trouvé(s)
    "QX.COM doit \210tre dans le r\202pertoire courant\r\npour changer la langue en permanence\r\n",  // QX.COM doit être dans le répertoire courant / pour changer la langue en permanence
    "La langue ne peut pas \210tre chang\202e;\r\nle fichier est prot\202g\202 en \202criture\r\n",  // La langue ne peut pas être changée; / le fichier est protégé en écriture
    "Fran\207ais install\202\r\n",  // Français installé
    "Combinaison invalide de param\212tres\r\n",  // Combinaison invalide de paramètres
    " - Echec: ",
    "Taper la premi\212re lettre de l'option voulue\r\n",  // Taper la première lettre de l'option voulue
    "  Transmettre(/t)  Recevoir(/r)  Esclave(/s)  Catalogue(/l)  Quitter",
    MENU_KEYS[LANG_FRENCH].data(),  // a literal: ends in NUL
    "Fichiers \205 transmettre?    : ",  // Fichiers à transmettre?    : 
    "Destination sur Corvantix? : ",
    "Fichiers \205 recevoir? : ",  // Fichiers à recevoir? : 
    "Destination sur PC?  : ",
    "R\202pertoire sur Corvantix?: ",  // Répertoire sur Corvantix?: 
};

const char* const MAIN_GERMAN[] = {
    "Dateien\201bertragung\r\n"
    "f\201r den Handheld Corvantix\r\n"
    " \r\n"
    "Gebrauch: QX <Quelle> <Ziel> /s /t /r /l /e /f /d\r\n"
    "/s  Bedienen - Kontrolle vom Corvantix\r\n"
    "/t  Datei senden nach Corvantix\r\n"
    "/r  Datei empfangen vom Corvantix\r\n"
    "/l  Inhaltsverzeichnis von Corvantix Dateien\r\n"
    "/e  Change language to English\r\n"
    "/f  Changer la langue en Fran\207ais\r\n"
    "/d  Sprache auf Deutsch wechseln\r\n"
    " \r\n"
    "Entweder der PC oder Corvantix M\232SS auf Bedienen gestellt werden.\r\n",
    "Auf Verbindung warten ... ",
    "Senden ",
    "Empfangen ",
    "... erfolgreich\r\n",
    "Falscher Dateiname\r\n",
    "Kommunikationsfehler\r\n",
    "Fehler beim \231ffnen einer Datei\r\n",  // Fehler beim Öffnen einer Datei
    "Fehler beim Anlegen einer Datei\r\n",
    "Diskette voll oder Verzeichnis nicht gefunden\r\n",
    "JN",
    " - \232berschreiben (J/N)? ",  //  - Überschreiben (J/N)? 
    " von ",
    " \201bertragen\r\n",  //  übertragen
    "\tKeine Dateien gefunden\r\n",
    " gefunden\r\n",
    "QX.COM mu\341 im gleichen Verzeichnis\r\nliegen, um die Sprache permanent zu wechseln\r\n",  // QX.COM muß im gleichen Verzeichnis / liegen, um die Sprache permanent zu wechseln
    "Die Sprache in QX.COM kann nicht gewechselt\r\nwerden - Datei ist schreibgesch\201tzt.\r\n",  // Die Sprache in QX.COM kann nicht gewechselt / werden - Datei ist schreibgeschützt.
    "Deutsch installiert\r\n",
    "Ung\201ltige Parameterkombination\r\n",  // Ungültige Parameterkombination
    " - Nicht erfolgreich: ",
    "Erster Buchstabe dr\201cken\r\n",  // Erster Buchstabe drücken
    "  Senden(/t)  Empfangen(/r)  Bedienen(/s)  Liste(/l)  Verlassen",
    MENU_KEYS[LANG_GERMAN].data(),  // a literal: ends in NUL
    "Welche PC Dateien senden?: ",
    "Wozu auf Corvantix?      : ",
    "Welche Corvantix Dateien empfangen?: ",
    "Wozu auf PC empfangen?             : ",
    "Corvantix Verzeichnis?: ",
};

const char* const SWITCH_ENGLISH[] = {
    "Switch not understood: ",
};

const char* const SWITCH_FRENCH[] = {
    "Option non valable: ",
};

const char* const SWITCH_GERMAN[] = {
    "Option nicht g\201ltig: ",  // Option nicht gültig: 
};

const char* const ARGS_ENGLISH[] = {
    "Wrong number of arguments",
};

const char* const ARGS_FRENCH[] = {
    "Nombre d'arguments incorrect",
};

const char* const ARGS_GERMAN[] = {
    "Falsche Parameteranzahl",
};

const char* const COUNTS_ENGLISH[] = {
    " file",
    " files",
    "No files found",
    "Path not found",
    "Access denied",
    "Undefined DOS error",
};

const char* const COUNTS_FRENCH[] = {
    " fichier",
    " fichiers",
    "Aucun fichier trouv\202",  // Aucun fichier trouvé
    "R\202pertoire non trouv\202",  // Répertoire non trouvé
    "Acc\212s refus\202",  // Accès refusé
    "Erreur DOS non d\202finie",  // Erreur DOS non définie
};

const char* const COUNTS_GERMAN[] = {
    " Datei",
    " Dateien",
    "Keine Dateien gefunden",
    "Verzeichnis nicht gefunden",
    "Zugriff verweigert",
    "DOS Fehler",
};


struct MessageTable {
  std::span<const char* const> lists[3];
};

// Indexed by the top two bits of a MessageId.
const MessageTable tables[] = {
    {{MAIN_ENGLISH, MAIN_FRENCH, MAIN_GERMAN}},
    {{SWITCH_ENGLISH, SWITCH_FRENCH, SWITCH_GERMAN}},
    {{ARGS_ENGLISH, ARGS_FRENCH, ARGS_GERMAN}},
    {{COUNTS_ENGLISH, COUNTS_FRENCH, COUNTS_GERMAN}},
};

}  // namespace

const char* message_text(MessageId id) {
  const MessageTable& table = tables[id >> 14];
  if (language >= std::size(table.lists)) return nullptr;
  std::span<const char* const> list = table.lists[language];
  std::size_t index = id & 0x3FFF;
  if (index == 0 || index > list.size()) return nullptr;
  return list[index - 1];
}

}  // namespace qx

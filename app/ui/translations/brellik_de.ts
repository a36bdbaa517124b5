<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Brellik</name>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>&amp;Western European (Windows-1252)</source>
        <translation>&amp;Westeuropäisch (Windows-1252)</translation>
    </message>
    <message>
        <source>&amp;Central European (Windows-1250)</source>
        <translation>&amp;Mitteleuropäisch (Windows-1250)</translation>
    </message>
    <message>
        <source>C&amp;yrillic (Windows-1251)</source>
        <translation>&amp;Kyrillisch (Windows-1251)</translation>
    </message>
    <message>
        <source>&amp;Greek (Windows-1253)</source>
        <translation>&amp;Griechisch (Windows-1253)</translation>
    </message>
    <message>
        <source>&amp;Turkish (Windows-1254)</source>
        <translation>&amp;Türkisch (Windows-1254)</translation>
    </message>
    <message>
        <source>&amp;Hebrew (Windows-1255)</source>
        <translation>&amp;Hebräisch (Windows-1255)</translation>
    </message>
    <message>
        <source>&amp;Arabic (Windows-1256)</source>
        <translation>&amp;Arabisch (Windows-1256)</translation>
    </message>
    <message>
        <source>&amp;Baltic (Windows-1257)</source>
        <translation>&amp;Baltisch (Windows-1257)</translation>
    </message>
    <message>
        <source>&amp;Vietnamese (Windows-1258)</source>
        <translation>&amp;Vietnamesisch (Windows-1258)</translation>
    </message>
    <message>
        <source>T&amp;hai (Windows-874)</source>
        <translation>Tha&amp;iländisch (Windows-874)</translation>
    </message>
    <message>
        <source>&amp;Japanese (Shift JIS, 932)</source>
        <translation>&amp;Japanisch (Shift JIS, 932)</translation>
    </message>
    <message>
        <source>Chinese, &amp;Simplified (GBK, 936)</source>
        <translation>Chinesisch, verein&amp;facht (GBK, 936)</translation>
    </message>
    <message>
        <source>&amp;Korean (949)</source>
        <translation>K&amp;oreanisch (949)</translation>
    </message>
    <message>
        <source>Chinese, T&amp;raditional (Big5, 950)</source>
        <translation>Chinesisch, t&amp;raditionell (Big5, 950)</translation>
    </message>
    <message>
        <source>Windows &amp;Code Page</source>
        <translation>Windows-&amp;Codepage</translation>
    </message>
    <message>
        <source>The code page in which vaults from Windows hold their names and passwords</source>
        <translation>Die Codepage, in der Tresore aus Windows ihre Namen und Passwörter speichern</translation>
    </message>
    <message>
        <source>The command ended with an unexpected error.</source>
        <translation>Der Befehl wurde mit einem unerwarteten Fehler beendet.</translation>
    </message>
    <message>
        <source>Choose File to Hash</source>
        <translation>Datei für die Prüfsumme wählen</translation>
    </message>
    <message>
        <source>The vault has not been saved yet: it is saved under the password it is given then.</source>
        <translation>Der Tresor wurde noch nicht gespeichert: Er wird mit dem Passwort gespeichert, das er dabei erhält.</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Work is still running. Do you want to cancel it and close the window?</source>
        <translation>Es läuft noch eine Arbeit. Möchten Sie sie abbrechen und das Fenster schließen?</translation>
    </message>
    <message>
        <source>Brellik Files (*.brl)</source>
        <translation>Brellik-Dateien (*.brl)</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>%1 is already in the vault.</source>
        <translation>%1 ist bereits im Tresor.</translation>
    </message>
    <message>
        <source>Replace it, keep both, or skip the new one?</source>
        <translation>Ersetzen, beide behalten oder die neue überspringen?</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>&amp;Keep Both</source>
        <translation>&amp;Beide behalten</translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation>&amp;Überspringen</translation>
    </message>
    <message>
        <source>Do this for &amp;all duplicates of this add</source>
        <translation>So mit &amp;allen Duplikaten dieses Hinzufügens verfahren</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Extract the selected file(s)</source>
        <translation>Die ausgewählten Dateien extrahieren</translation>
    </message>
    <message>
        <source>Delete the selected file(s)</source>
        <translation>Die ausgewählten Dateien löschen</translation>
    </message>
    <message>
        <source>Extract all files</source>
        <translation>Alle Dateien extrahieren</translation>
    </message>
    <message>
        <source>Create a new document</source>
        <translation>Ein neues Dokument erstellen</translation>
    </message>
    <message>
        <source>Open an existing document</source>
        <translation>Ein vorhandenes Dokument öffnen</translation>
    </message>
    <message>
        <source>Save the active document</source>
        <translation>Das aktive Dokument speichern</translation>
    </message>
    <message>
        <source>Save the active document with a new name</source>
        <translation>Das aktive Dokument unter neuem Namen speichern</translation>
    </message>
    <message>
        <source>Open this document</source>
        <translation>Dieses Dokument öffnen</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright</source>
        <translation>Programminformationen, Versionsnummer und Copyright anzeigen</translation>
    </message>
    <message>
        <source>Quit the application; prompts to save documents</source>
        <translation>Das Programm beenden; fragt, ob Dokumente gespeichert werden sollen</translation>
    </message>
    <message>
        <source>List Help topics</source>
        <translation>Hilfethemen auflisten</translation>
    </message>
    <message>
        <source>Display help for clicked buttons, menus and windows</source>
        <translation>Hilfe zu angeklickten Schaltflächen, Menüs und Fenstern anzeigen</translation>
    </message>
    <message>
        <source>Show or hide the toolbar</source>
        <translation>Die Werkzeugleiste ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Show or hide the status bar</source>
        <translation>Die Statusleiste ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Are You Sure You want to continue?</source>
        <translation>Möchten Sie wirklich fortfahren?</translation>
    </message>
    <message>
        <source>Extract To Folder</source>
        <translation>In Ordner extrahieren</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Extract to</source>
        <translation>Extrahieren nach</translation>
    </message>
    <message>
        <source>Extract File</source>
        <translation>Datei extrahieren</translation>
    </message>
    <message>
        <source>Open Vault</source>
        <translation>Tresor öffnen</translation>
    </message>
    <message>
        <source>Failed To select folder</source>
        <translation>Der Ordner konnte nicht ausgewählt werden</translation>
    </message>
    <message>
        <source>Strong format (not readable by the Windows program)</source>
        <translation>Starkes Format (für das Windows-Programm nicht lesbar)</translation>
    </message>
    <message>
        <source>Convert to the strong format (not readable by the Windows program)</source>
        <translation>In das starke Format umwandeln (für das Windows-Programm nicht lesbar)</translation>
    </message>
    <message>
        <source>Open anyway</source>
        <translation>Trotzdem öffnen</translation>
    </message>
    <message>
        <source>Also replace the vault key: re-encrypts every file; use it when the old password may be known</source>
        <translation>Auch den Tresorschlüssel ersetzen: verschlüsselt jede Datei neu; sinnvoll, wenn das alte Passwort bekannt sein könnte</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Give the vault a new password</source>
        <translation>Dem Tresor ein neues Passwort geben</translation>
    </message>
    <message>
        <source>Write the strong vault anew without the space its earlier saves left</source>
        <translation>Den starken Tresor ohne den Platz, den frühere Speicherungen hinterlassen haben, neu schreiben</translation>
    </message>
    <message>
        <source>Show the vault as a read-only folder, or end that</source>
        <translation>Den Tresor als schreibgeschützten Ordner zeigen oder dies beenden</translation>
    </message>
    <message>
        <source>Classic format</source>
        <translation>Klassisches Format</translation>
    </message>
    <message>
        <source>Strong format</source>
        <translation>Starkes Format</translation>
    </message>
    <message>
        <source>Another command is still running. Try again when it has finished.</source>
        <translation>Ein anderer Befehl läuft noch. Versuchen Sie es erneut, wenn er beendet ist.</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Brellik</source>
        <translation>Über Brellik</translation>
    </message>
    <message>
        <source>Password-protected vaults for your files</source>
        <translation>Passwortgeschützte Tresore für Ihre Dateien</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CBrellikView</name>
    <message>
        <source>Extracting %1</source>
        <translation>Extrahiere %1</translation>
    </message>
    <message>
        <source>Extracted %1</source>
        <translation>%1 extrahiert</translation>
    </message>
    <message>
        <source>Extracted %1 to %2</source>
        <translation>%1 nach %2 extrahiert</translation>
    </message>
    <message>
        <source>%1 will be deleted from the vault.</source>
        <translation>Aus dem Tresor gelöscht wird: %1.</translation>
    </message>
    <message>
        <source>Deleted %1</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message>
        <source>Deleting %1</source>
        <translation>Lösche %1</translation>
    </message>
    <message>
        <source>Extracted all files to %1</source>
        <translation>Alle Dateien nach %1 extrahiert</translation>
    </message>
    <message>
        <source>Extracting all files</source>
        <translation>Extrahiere alle Dateien</translation>
    </message>
    <message>
        <source>Added %1 from %2</source>
        <translation>%1 aus %2 hinzugefügt</translation>
    </message>
    <message>
        <source>Added %1</source>
        <translation>%1 hinzugefügt</translation>
    </message>
    <message>
        <source>Adding %1</source>
        <translation>Füge %1 hinzu</translation>
    </message>
    <message>
        <source>Opened %1</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Öffnen</translation>
    </message>
    <message>
        <source>Ext&amp;ract...</source>
        <translation>E&amp;xtrahieren...</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
</context>
<context>
    <name>CChangePasswordDlg</name>
    <message>
        <source>New password:</source>
        <translation>Neues Passwort:</translation>
    </message>
    <message>
        <source>Confirm:</source>
        <translation>Bestätigen:</translation>
    </message>
</context>
<context>
    <name>CFolderMount</name>
    <message>
        <source>The vault could not be mounted: %1</source>
        <translation>Der Tresor konnte nicht eingehängt werden: %1</translation>
    </message>
    <message>
        <source>The folder for the mount could not be made under %1: %2</source>
        <translation>Der Ordner zum Einhängen konnte unter %1 nicht angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>CHashTest</name>
    <message>
        <source>Hashing</source>
        <translation>Prüfsumme</translation>
    </message>
    <message>
        <source>Type, paste or drop the file&apos;s path</source>
        <translation>Pfad der Datei eingeben, einfügen oder hierher ziehen</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>Eine Datei wählen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Paste a digest to check it</source>
        <translation>Eine Prüfsumme zum Vergleichen einfügen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;File:</source>
        <translation>&amp;Datei:</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>Fortschritt:</translation>
    </message>
    <message>
        <source>&amp;Digest:</source>
        <translation>&amp;Prüfsumme:</translation>
    </message>
    <message>
        <source>Compare &amp;with:</source>
        <translation>Vergleichen &amp;mit:</translation>
    </message>
    <message>
        <source>Comparison</source>
        <translation>Vergleich</translation>
    </message>
    <message>
        <source>The digests match.</source>
        <translation>Die Prüfsummen stimmen überein.</translation>
    </message>
    <message>
        <source>The digests differ.</source>
        <translation>Die Prüfsummen unterscheiden sich.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Change &amp;Password...</source>
        <translation>&amp;Passwort ändern...</translation>
    </message>
    <message>
        <source>Co&amp;mpact</source>
        <translation>Ko&amp;mpaktieren</translation>
    </message>
    <message>
        <source>Add F&amp;ile...</source>
        <translation>Da&amp;tei hinzufügen...</translation>
    </message>
    <message>
        <source>Add &amp;Folder...</source>
        <translation>&amp;Ordner hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Extract All...</source>
        <translation>&amp;Alle extrahieren...</translation>
    </message>
    <message>
        <source>Ext&amp;ract...</source>
        <translation>&amp;Extrahieren...</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Moun&amp;t as Folder</source>
        <translation>Als Ordner ein&amp;hängen</translation>
    </message>
    <message>
        <source>Recent File</source>
        <translation>Zuletzt geöffnete Datei</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;File Hash...</source>
        <translation>&amp;Prüfsumme einer Datei...</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Werkzeugleiste</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>&amp;Statusleiste</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Brellik...</source>
        <translation>&amp;Über Brellik...</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Files in the vault</source>
        <translation>Dateien im Tresor</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>Vault format</source>
        <translation>Tresorformat</translation>
    </message>
    <message>
        <source>Vault contents</source>
        <translation>Tresorinhalt</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Extrahieren</translation>
    </message>
    <message>
        <source>Extract All</source>
        <translation>Alle extrahieren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>The password was changed and the vault converted to the strong format.</source>
        <translation>Das Passwort wurde geändert und der Tresor in das starke Format umgewandelt.</translation>
    </message>
    <message>
        <source>The password was changed.</source>
        <translation>Das Passwort wurde geändert.</translation>
    </message>
    <message>
        <source>The vault&apos;s folder was unmounted.</source>
        <translation>Der Ordner des Tresors wurde ausgehängt.</translation>
    </message>
    <message>
        <source>The vault is mounted read-only on %1.</source>
        <translation>Der Tresor ist schreibgeschützt unter %1 eingehängt.</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>Speichere</translation>
    </message>
    <message>
        <source>The vault was compacted.</source>
        <translation>Der Tresor wurde kompaktiert.</translation>
    </message>
    <message>
        <source> (read-only)</source>
        <translation> (schreibgeschützt)</translation>
    </message>
    <message>
        <source>No changes to save.</source>
        <translation>Keine Änderungen zu speichern.</translation>
    </message>
</context>
<context>
    <name>CPasswordDlg</name>
    <message>
        <source>An empty password protects nothing.</source>
        <translation>Ein leeres Passwort schützt nichts.</translation>
    </message>
    <message>
        <source>The two passwords differ. Type them again.</source>
        <translation>Die beiden Passwörter unterscheiden sich. Geben Sie sie erneut ein.</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Password for %1</source>
        <translation>Passwort für %1</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Confirm:</source>
        <translation>Bestätigen:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CProgressDlg</name>
    <message>
        <source>Please Wait</source>
        <translation>Bitte warten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Current step</source>
        <translation>Aktueller Schritt</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Amount done</source>
        <translation>Bereits verarbeitet</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1, %2/s, %3 left</source>
        <translation>%1, %2/s, noch %3</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen...</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
</context>
<context>
    <name>CVaultTableModel</name>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>File Size(Bytes)</source>
        <translation>Dateigröße (Bytes)</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
</context>
</TS>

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
    <message>
        <source>The root of the file system cannot be added as a folder. Choose a folder inside it.</source>
        <translation>Die Wurzel des Dateisystems kann nicht als Ordner hinzugefügt werden. Wählen Sie einen Ordner darin.</translation>
    </message>
    <message>
        <source>it is in use by %s</source>
        <translation>er wird von %s verwendet</translation>
    </message>
    <message>
        <source>The password is too long: a password may have at most %u bytes.</source>
        <translation>Das Passwort ist zu lang: Ein Passwort darf höchstens %u Bytes haben.</translation>
    </message>
    <message>
        <source>The password is empty: an empty password protects nothing.</source>
        <translation>Das Passwort ist leer: Ein leeres Passwort schützt nichts.</translation>
    </message>
    <message>
        <source>The password has characters that the code page %s cannot hold.</source>
        <translation>Das Passwort enthält Zeichen, die die Codepage %s nicht darstellen kann.</translation>
    </message>
    <message>
        <source>The vault has not been saved yet: it is saved under the password it was given.</source>
        <translation>Der Tresor wurde noch nicht gespeichert: Er wird mit dem Passwort gespeichert, das ihm gegeben wurde.</translation>
    </message>
    <message>
        <source>The vault %s is older than a state of it opened or saved here before (save %llu of it was seen; this is save %llu). An earlier copy may have been put back in its place: files added or changed since are missing from it.</source>
        <translation>Der Tresor %s ist älter als ein Stand, der hier schon geöffnet oder gespeichert wurde (Speicherung %llu wurde gesehen; dies ist Speicherung %llu). Vielleicht wurde eine frühere Kopie an seine Stelle zurückgelegt: Dateien, die seither hinzugefügt oder geändert wurden, fehlen darin.</translation>
    </message>
    <message>
        <source>The vault %s is open read-only: %s. Nothing was changed.</source>
        <translation>Der Tresor %s ist schreibgeschützt geöffnet: %s. Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>The vault %s cannot be read, so the files stored in it cannot be copied. Nothing was saved.
%s</source>
        <translation>Der Tresor %s kann nicht gelesen werden, daher können die darin gespeicherten Dateien nicht kopiert werden. Nichts wurde gespeichert.
%s</translation>
    </message>
    <message>
        <source>The vault %s is damaged: its contents do not match its catalogue, so it cannot be saved. Extract its files and add them to a new vault.</source>
        <translation>Der Tresor %s ist beschädigt: Sein Inhalt passt nicht zu seinem Katalog, daher kann er nicht gespeichert werden. Extrahieren Sie seine Dateien und fügen Sie sie einem neuen Tresor hinzu.</translation>
    </message>
    <message>
        <source>Only a saved strong vault can be compacted.</source>
        <translation>Nur ein gespeicherter starker Tresor kann komprimiert werden.</translation>
    </message>
    <message>
        <source>The file %s cannot be read any more, so the vault was not saved.</source>
        <translation>Die Datei %s kann nicht mehr gelesen werden, daher wurde der Tresor nicht gespeichert.</translation>
    </message>
    <message>
        <source>The file %s is no longer a regular file (a FIFO, device or socket is in its place), so the vault was not saved.</source>
        <translation>Die Datei %s ist keine reguläre Datei mehr (an ihrer Stelle ist ein FIFO, ein Gerät oder ein Socket), daher wurde der Tresor nicht gespeichert.</translation>
    </message>
    <message>
        <source>The file %s cannot be opened, so the vault was not saved.</source>
        <translation>Die Datei %s kann nicht geöffnet werden, daher wurde der Tresor nicht gespeichert.</translation>
    </message>
    <message>
        <source>The file %s changed while it was being stored, so the vault was not saved.</source>
        <translation>Die Datei %s hat sich beim Speichern geändert, daher wurde der Tresor nicht gespeichert.</translation>
    </message>
    <message>
        <source>%s is a symbolic link; not followed</source>
        <translation>%s ist ein symbolischer Link; ihm wird nicht gefolgt</translation>
    </message>
    <message>
        <source>The folder %s cannot be created: %s</source>
        <translation>Der Ordner %s kann nicht angelegt werden: %s</translation>
    </message>
    <message>
        <source>the folder for the vault's files cannot be created: %s</source>
        <translation>der Ordner für die Dateien des Tresors kann nicht angelegt werden: %s</translation>
    </message>
    <message>
        <source>Extract All was cancelled: %d file was extracted.</source>
        <translation>„Alle extrahieren“ wurde abgebrochen: %d Datei wurde extrahiert.</translation>
    </message>
    <message>
        <source>Extract All was cancelled: %d files were extracted.</source>
        <translation>„Alle extrahieren“ wurde abgebrochen: %d Dateien wurden extrahiert.</translation>
    </message>
    <message>
        <source>The folder %s does not exist.</source>
        <translation>Der Ordner %s existiert nicht.</translation>
    </message>
    <message>
        <source>%s is not a folder.</source>
        <translation>%s ist kein Ordner.</translation>
    </message>
    <message>
        <source>The folder %s cannot be opened: %s</source>
        <translation>Der Ordner %s kann nicht geöffnet werden: %s</translation>
    </message>
    <message>
        <source>%s is a folder; nothing was written there.</source>
        <translation>%s ist ein Ordner; dort wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%s is not a regular file (a FIFO, device or socket); it was not opened.</source>
        <translation>%s ist keine reguläre Datei (ein FIFO, ein Gerät oder ein Socket); sie wurde nicht geöffnet.</translation>
    </message>
    <message>
        <source>%s is a file this extraction reads; it cannot also be its output.</source>
        <translation>%s ist eine Datei, die diese Extraktion liest; sie kann nicht zugleich ihre Ausgabe sein.</translation>
    </message>
    <message>
        <source>%s already exists.</source>
        <translation>%s existiert bereits.</translation>
    </message>
    <message>
        <source>The vault %s cannot be read: %s</source>
        <translation>Der Tresor %s kann nicht gelesen werden: %s</translation>
    </message>
    <message>
        <source>%s names no file.</source>
        <translation>%s benennt keine Datei.</translation>
    </message>
    <message>
        <source>The content of %s lies outside the vault file: the vault is damaged.</source>
        <translation>Der Inhalt von %s liegt außerhalb der Tresordatei: Der Tresor ist beschädigt.</translation>
    </message>
    <message>
        <source>No private folder could be made in %s.</source>
        <translation>In %s konnte kein privater Ordner angelegt werden.</translation>
    </message>
    <message>
        <source>No application opens %s.</source>
        <translation>Keine Anwendung öffnet %s.</translation>
    </message>
    <message>
        <source>The password holds a NUL byte, which cannot be part of a password.</source>
        <translation>Das Passwort enthält ein NUL-Byte, das nicht Teil eines Passworts sein kann.</translation>
    </message>
    <message>
        <source>The password is too long: a password line may have at most %zu bytes.</source>
        <translation>Das Passwort ist zu lang: Eine Passwortzeile darf höchstens %zu Bytes haben.</translation>
    </message>
    <message>
        <source>Wrong password for %s</source>
        <translation>Falsches Passwort für %s</translation>
    </message>
    <message>
        <source>The vault %s was not saved: the new file's catalogue did not read back as it was written, so the vault was left as it was.</source>
        <translation>Der Tresor %s wurde nicht gespeichert: Der Katalog der neuen Datei ließ sich nicht so zurücklesen, wie er geschrieben wurde, daher blieb der Tresor, wie er war.</translation>
    </message>
    <message>
        <source>The file %s already exists; it was kept as it is.</source>
        <translation>Die Datei %s existiert bereits; sie wurde unverändert behalten.</translation>
    </message>
    <message>
        <source>The vault %s is in use by %s: only one program at a time may change a vault.</source>
        <translation>Der Tresor %s wird von %s verwendet: Nur ein Programm zugleich darf einen Tresor ändern.</translation>
    </message>
    <message>
        <source>The vault %s has %llu names (hard links), and a save would give the new contents to this name only. Nothing was saved; save under another name instead.</source>
        <translation>Der Tresor %s hat %llu Namen (harte Links), und eine Speicherung gäbe den neuen Inhalt nur diesem Namen. Nichts wurde gespeichert; speichern Sie stattdessen unter einem anderen Namen.</translation>
    </message>
    <message>
        <source>The vault %s is open read-only: %s. Save it under another name to keep the changes.</source>
        <translation>Der Tresor %s ist schreibgeschützt geöffnet: %s. Speichern Sie ihn unter einem anderen Namen, um die Änderungen zu behalten.</translation>
    </message>
    <message>
        <source>the file is %llu bytes long, but its catalogue and trailer make it %llu bytes</source>
        <translation>die Datei ist %llu Bytes lang, aber ihr Katalog und ihr Abschluss ergeben %llu Bytes</translation>
    </message>
    <message>
        <source>the content of %s ends early</source>
        <translation>der Inhalt von %s endet vorzeitig</translation>
    </message>
    <message>
        <source>the content of %s is damaged</source>
        <translation>der Inhalt von %s ist beschädigt</translation>
    </message>
    <message>
        <source>Invalid File Signature</source>
        <translation>Ungültige Dateisignatur</translation>
    </message>
    <message>
        <source>File is saved with Newer version.</source>
        <translation>Die Datei wurde mit einer neueren Version gespeichert.</translation>
    </message>
    <message>
        <source>The vault %s is damaged: its header or catalogue does not verify.</source>
        <translation>Der Tresor %s ist beschädigt: Sein Kopf oder sein Katalog lässt sich nicht bestätigen.</translation>
    </message>
    <message>
        <source>The content of %s is not in the vault file.</source>
        <translation>Der Inhalt von %s ist nicht in der Tresordatei.</translation>
    </message>
    <message>
        <source>The content of %s is damaged, so it was not extracted.</source>
        <translation>Der Inhalt von %s ist beschädigt, daher wurde er nicht extrahiert.</translation>
    </message>
    <message>
        <source>Save changes to %s?</source>
        <translation>Änderungen an %s speichern?</translation>
    </message>
    <message>
        <source>%s was changed by another program since it was opened, so it was not saved. Save under another name to keep these changes.</source>
        <translation>%s wurde seit dem Öffnen von einem anderen Programm geändert, daher wurde es nicht gespeichert. Speichern Sie unter einem anderen Namen, um diese Änderungen zu behalten.</translation>
    </message>
    <message>
        <source>%s was created by another program while this one was being saved, so it was not replaced. Save under another name to keep these changes.</source>
        <translation>%s wurde von einem anderen Programm angelegt, während dieses speicherte, daher wurde es nicht ersetzt. Speichern Sie unter einem anderen Namen, um diese Änderungen zu behalten.</translation>
    </message>
    <message>
        <source>%s was not saved: the new file could not keep the old one's %s (%s). Nothing was changed.</source>
        <translation>%s wurde nicht gespeichert: Die neue Datei konnte %s der alten nicht übernehmen (%s). Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>%s is a symbolic link to %s, which does not exist, so it was not saved. Save under another name, or remove the link.</source>
        <translation>%s ist ein symbolischer Link auf %s, das nicht existiert, daher wurde es nicht gespeichert. Speichern Sie unter einem anderen Namen oder entfernen Sie den Link.</translation>
    </message>
    <message>
        <source>%s cannot be replaced (%s): it is a mount point of its own or lies on another file system than its folder. Nothing was changed; save under another name instead.</source>
        <translation>%s kann nicht ersetzt werden (%s): Es ist selbst ein Einhängepunkt oder liegt auf einem anderen Dateisystem als sein Ordner. Nichts wurde geändert; speichern Sie stattdessen unter einem anderen Namen.</translation>
    </message>
    <message>
        <source>The file %s already exists.
Do you want to replace it?</source>
        <translation>Die Datei %s existiert bereits.
Möchten Sie sie ersetzen?</translation>
    </message>
    <message>
        <source>%s is already in the vault.
Do you want to replace it?</source>
        <translation>%s ist bereits im Tresor.
Möchten Sie es ersetzen?</translation>
    </message>
    <message>
        <source>These items were not added to the vault:</source>
        <translation>Diese Einträge wurden dem Tresor nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These entries were left out because their names are not safe to write here:</source>
        <translation>Diese Einträge wurden ausgelassen, weil ihre Namen hier nicht sicher geschrieben werden können:</translation>
    </message>
    <message>
        <source>These folders were left out:</source>
        <translation>Diese Ordner wurden ausgelassen:</translation>
    </message>
    <message>
        <source>These files could not be extracted:</source>
        <translation>Diese Dateien konnten nicht extrahiert werden:</translation>
    </message>
    <message>
        <source>These names are too long for the file system and were extracted under shorter names:</source>
        <translation>Diese Namen sind für das Dateisystem zu lang und wurden unter kürzeren Namen extrahiert:</translation>
    </message>
    <message>
        <source>Another program has written to the vault file since it was opened.</source>
        <translation>Ein anderes Programm hat seit dem Öffnen in die Tresordatei geschrieben.</translation>
    </message>
    <message>
        <source>The vault has not been saved yet.</source>
        <translation>Der Tresor wurde noch nicht gespeichert.</translation>
    </message>
    <message>
        <source>The vault file is too short to be a vault.</source>
        <translation>Die Tresordatei ist zu kurz für einen Tresor.</translation>
    </message>
    <message>
        <source>The vault's trailer cannot be read.</source>
        <translation>Der Abschluss des Tresors kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The vault's trailer is damaged.</source>
        <translation>Der Abschluss des Tresors ist beschädigt.</translation>
    </message>
    <message>
        <source>The vault file is not open.</source>
        <translation>Die Tresordatei ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>There is not enough memory for the vault's password hash.</source>
        <translation>Für den Passwort-Hash des Tresors ist nicht genug Speicher vorhanden.</translation>
    </message>
    <message>
        <source>The password of this vault is hashed at lower costs than this program uses, so a guess at it costs less. Changing the password raises them.</source>
        <translation>Das Passwort dieses Tresors wird mit geringeren Kosten gehasht, als dieses Programm verwendet, daher kostet ein Rateversuch weniger. Eine Änderung des Passworts erhöht sie.</translation>
    </message>
    <message>
        <source>File not found:</source>
        <translation>Datei nicht gefunden:</translation>
    </message>
    <message>
        <source>Invalid path:</source>
        <translation>Ungültiger Pfad:</translation>
    </message>
    <message>
        <source>Too many open files while accessing</source>
        <translation>Zu viele geöffnete Dateien beim Zugriff auf</translation>
    </message>
    <message>
        <source>Access denied:</source>
        <translation>Zugriff verweigert:</translation>
    </message>
    <message>
        <source>Not a usable file:</source>
        <translation>Keine verwendbare Datei:</translation>
    </message>
    <message>
        <source>The directory is full:</source>
        <translation>Das Verzeichnis ist voll:</translation>
    </message>
    <message>
        <source>A seek failed on</source>
        <translation>Eine Positionierung schlug fehl in</translation>
    </message>
    <message>
        <source>A hardware I/O error occurred while accessing</source>
        <translation>Ein Hardware-E/A-Fehler trat auf beim Zugriff auf</translation>
    </message>
    <message>
        <source>A sharing violation occurred while accessing</source>
        <translation>Eine Freigabeverletzung trat auf beim Zugriff auf</translation>
    </message>
    <message>
        <source>A locking violation occurred while accessing</source>
        <translation>Eine Sperrverletzung trat auf beim Zugriff auf</translation>
    </message>
    <message>
        <source>The file size limit was reached while writing</source>
        <translation>Die Grenze der Dateigröße wurde erreicht beim Schreiben von</translation>
    </message>
    <message>
        <source>The disk is full while writing</source>
        <translation>Der Datenträger ist voll beim Schreiben von</translation>
    </message>
    <message>
        <source>An attempt was made to access beyond the end of</source>
        <translation>Es wurde versucht, über das Ende hinaus zuzugreifen von</translation>
    </message>
    <message>
        <source>An unexpected error occurred while accessing</source>
        <translation>Ein unerwarteter Fehler trat auf beim Zugriff auf</translation>
    </message>
    <message>
        <source>Unexpected end of data (the file is damaged or truncated)</source>
        <translation>Unerwartetes Ende der Daten (die Datei ist beschädigt oder abgeschnitten)</translation>
    </message>
    <message>
        <source>Tried to write to an archive opened for loading</source>
        <translation>Es wurde versucht, in ein zum Laden geöffnetes Archiv zu schreiben</translation>
    </message>
    <message>
        <source>Tried to read from an archive opened for storing</source>
        <translation>Es wurde versucht, aus einem zum Speichern geöffneten Archiv zu lesen</translation>
    </message>
    <message>
        <source>The file's contents are damaged</source>
        <translation>Der Inhalt der Datei ist beschädigt</translation>
    </message>
    <message>
        <source>An unexpected error occurred while reading or writing an archive</source>
        <translation>Beim Lesen oder Schreiben eines Archivs trat ein unerwarteter Fehler auf</translation>
    </message>
    <message>
        <source>an unnamed file</source>
        <translation>eine unbenannte Datei</translation>
    </message>
    <message>
        <source>%s %s (%s).</source>
        <translation>%s %s (%s).</translation>
    </message>
    <message>
        <source>%s %s.</source>
        <translation>%s %s.</translation>
    </message>
    <message>
        <source>Out of memory.</source>
        <translation>Nicht genug Speicher.</translation>
    </message>
    <message>
        <source>Invalid argument.</source>
        <translation>Ungültiges Argument.</translation>
    </message>
    <message>
        <source>%s: %s.</source>
        <translation>%s: %s.</translation>
    </message>
    <message>
        <source>%s.</source>
        <translation>%s.</translation>
    </message>
    <message>
        <source>The operation was cancelled.</source>
        <translation>Der Vorgang wurde abgebrochen.</translation>
    </message>
    <message>
        <source>its permissions do not allow writing</source>
        <translation>seine Zugriffsrechte erlauben kein Schreiben</translation>
    </message>
    <message>
        <source>the medium is read-only</source>
        <translation>der Datenträger ist schreibgeschützt</translation>
    </message>
    <message>
        <source>its folder may not be written</source>
        <translation>in seinen Ordner darf nicht geschrieben werden</translation>
    </message>
    <message>
        <source>it was opened for reading only</source>
        <translation>er wurde nur zum Lesen geöffnet</translation>
    </message>
    <message>
        <source>you may not write to it</source>
        <translation>Sie dürfen nicht in ihn schreiben</translation>
    </message>
    <message>
        <source>its file system offers no locks</source>
        <translation>sein Dateisystem bietet keine Sperren</translation>
    </message>
    <message>
        <source>%s: %s</source>
        <translation>%s: %s</translation>
    </message>
    <message>
        <source>%s as %s</source>
        <translation>%s als %s</translation>
    </message>
    <message>
        <source>folder %s</source>
        <translation>Ordner %s</translation>
    </message>
    <message>
        <source>%s is the file being read; it cannot also be the output.</source>
        <translation>%s ist die Datei, die gelesen wird; sie kann nicht zugleich die Ausgabe sein.</translation>
    </message>
    <message>
        <source>another program</source>
        <translation>einem anderen Programm</translation>
    </message>
    <message>
        <source>process %ld</source>
        <translation>Prozess %ld</translation>
    </message>
    <message>
        <source>process %ld (%s)</source>
        <translation>Prozess %ld (%s)</translation>
    </message>
    <message>
        <source>it no longer exists</source>
        <translation>er existiert nicht mehr</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>er ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>its name holds a backslash, which a vault cannot store</source>
        <translation>sein Name enthält einen Backslash, den ein Tresor nicht speichern kann</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>er kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>it is no longer a folder</source>
        <translation>er ist kein Ordner mehr</translation>
    </message>
    <message>
        <source>this folder is already part of the add</source>
        <translation>dieser Ordner gehört schon zu dem, was hinzugefügt wird</translation>
    </message>
    <message>
        <source>it is a symbolic link to a folder; not followed</source>
        <translation>er ist ein symbolischer Link auf einen Ordner; ihm wird nicht gefolgt</translation>
    </message>
    <message>
        <source>the vault&apos;s folder already holds an entry of this name, and a strong vault keeps one entry per name</source>
        <translation>der Ordner im Tresor enthält schon einen Eintrag dieses Namens, und ein starker Tresor führt je Name nur einen Eintrag</translation>
    </message>
    <message>
        <source>Encrypt File</source>
        <translation>Datei verschlüsseln</translation>
    </message>
    <message>
        <source>Decrypt File</source>
        <translation>Datei entschlüsseln</translation>
    </message>
    <message>
        <source>its folder can no longer be opened</source>
        <translation>ihr Ordner lässt sich nicht mehr öffnen</translation>
    </message>
    <message>
        <source>status</source>
        <translation>den Status</translation>
    </message>
    <message>
        <source>owner and group</source>
        <translation>Eigentümer und Gruppe</translation>
    </message>
    <message>
        <source>extended attributes</source>
        <translation>die erweiterten Attribute</translation>
    </message>
    <message>
        <source>extended attribute %s</source>
        <translation>das erweiterte Attribut %s</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>die Zugriffsrechte</translation>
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

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>DeleteQuestion</name>
    <message>
        <source>the folder %1 and everything in it</source>
        <translation>den Ordner %1 samt Inhalt</translation>
    </message>
    <message>
        <source>the empty folder %1</source>
        <translation>den leeren Ordner %1</translation>
    </message>
    <message>
        <source>the folder %1 and its 1 entry</source>
        <translation>den Ordner %1 mit seinem einen Eintrag</translation>
    </message>
    <message>
        <source>the folder %1 and its %2 entries</source>
        <translation>den Ordner %1 mit seinen %2 Einträgen</translation>
    </message>
    <message>
        <source>%1 (a folder, with everything in it)</source>
        <translation>%1 (ein Ordner samt Inhalt)</translation>
    </message>
    <message>
        <source>%1 (an empty folder)</source>
        <translation>%1 (ein leerer Ordner)</translation>
    </message>
    <message>
        <source>%1 (a folder with 1 entry)</source>
        <translation>%1 (ein Ordner mit 1 Eintrag)</translation>
    </message>
    <message>
        <source>%1 (a folder with %2 entries)</source>
        <translation>%1 (ein Ordner mit %2 Einträgen)</translation>
    </message>
    <message>
        <source>Delete %1?</source>
        <translation>Möchten Sie %1 löschen?</translation>
    </message>
    <message>
        <source>Delete %1 items: %2?</source>
        <translation>Möchten Sie %1 Einträge löschen: %2?</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 und %2 weitere</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Do &amp;not ask again</source>
        <translation>&amp;Nicht mehr fragen</translation>
    </message>
</context>
<context>
    <name>QMenu</name>
    <message>
        <source>Receive C&amp;heck</source>
        <translation>Empfangsprü&amp;fung</translation>
    </message>
    <message>
        <source>&amp;CRC-16 (C), else Sum</source>
        <translation>&amp;CRC-16 (C), sonst Summe</translation>
    </message>
    <message>
        <source>&amp;8-bit Sum (every calculator)</source>
        <translation>&amp;8-Bit-Summe (jeder Rechner)</translation>
    </message>
    <message>
        <source>CRC-16/&amp;Kermit (D), else Sum</source>
        <translation>CRC-16/&amp;Kermit (D), sonst Summe</translation>
    </message>
    <message>
        <source>Verify Sum-&amp;Mode Copies</source>
        <translation>&amp;Kopien im Summenmodus prüfen</translation>
    </message>
    <message>
        <source>Fetch back every variable put in the 8-bit sum mode and compare it with the file; after a get in the sum that needed blocks again, fetch the object once more and compare</source>
        <translation>Jede im 8-Bit-Summenmodus gesendete Variable zurückholen und mit der Datei vergleichen; nach einem Empfang im Summenmodus, bei dem Blöcke wiederholt wurden, das Objekt noch einmal holen und vergleichen</translation>
    </message>
</context>
<context>
    <name>TFQVDir</name>
    <message>
        <source>Calculator backup %1</source>
        <translation>Rechnersicherung %1</translation>
    </message>
</context>
<context>
    <name>TStatusWords</name>
    <message>
        <source>Opening %1</source>
        <translation>%1 wird geöffnet</translation>
    </message>
    <message>
        <source>Connected on %1</source>
        <translation>Verbunden über %1</translation>
    </message>
    <message>
        <source>No device detected. Check the cable connections and the calculator.</source>
        <translation>Kein Gerät gefunden. Prüfen Sie die Kabelverbindungen und den Rechner.</translation>
    </message>
    <message>
        <source>No answer from the calculator: trying again</source>
        <translation>Keine Antwort vom Rechner: neuer Versuch</translation>
    </message>
    <message>
        <source>Listing %1</source>
        <translation>%1 wird gelesen</translation>
    </message>
    <message>
        <source>Counting the entries of %1</source>
        <translation>Einträge von %1 werden gezählt</translation>
    </message>
    <message>
        <source>Copying %1</source>
        <translation>%1 wird kopiert</translation>
    </message>
    <message>
        <source>Copying %1 again to compare</source>
        <translation>%1 wird zum Vergleich noch einmal kopiert</translation>
    </message>
    <message>
        <source>Sending %1</source>
        <translation>%1 wird gesendet</translation>
    </message>
    <message>
        <source>Sending %1 again</source>
        <translation>%1 wird noch einmal gesendet</translation>
    </message>
    <message>
        <source>Checking %1 on the calculator</source>
        <translation>%1 wird auf dem Rechner geprüft</translation>
    </message>
    <message>
        <source>Receiving %1</source>
        <translation>%1 wird empfangen</translation>
    </message>
    <message>
        <source>Waiting for the calculator&apos;s screen</source>
        <translation>Warten auf den Bildschirm des Rechners</translation>
    </message>
    <message>
        <source>Cannot identify the calculator: %1</source>
        <translation>Der Rechner lässt sich nicht erkennen: %1</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::CoreTexts</name>
    <message>
        <source>No device connected. Check you are in Xmodem server (RShift RightArrow)</source>
        <translation>Kein Gerät verbunden. Prüfen Sie, ob der Xmodem-Server läuft (RShift RightArrow)</translation>
    </message>
    <message>
        <source>No device detected. Check the cable connections and the calculator.</source>
        <translation>Kein Gerät gefunden. Prüfen Sie die Kabelverbindungen und den Rechner.</translation>
    </message>
    <message>
        <source>Connection error.
Please check your connections.</source>
        <translation>Verbindungsfehler.
Bitte prüfen Sie die Verbindungen.</translation>
    </message>
    <message>
        <source>Decompile Error</source>
        <translation>Fehler beim Dekompilieren</translation>
    </message>
    <message>
        <source>Cannot decompile this file.
Length has been left with padding.
File may still be ok.</source>
        <translation>Diese Datei lässt sich nicht dekompilieren.
Die Länge enthält noch die Auffüllung.
Die Datei kann trotzdem in Ordnung sein.</translation>
    </message>
    <message>
        <source>skipped, a symbolic link to a folder is not followed</source>
        <translation>übersprungen, einem symbolischen Link auf einen Ordner wird nicht gefolgt</translation>
    </message>
    <message>
        <source>skipped, a variable of that name exists on the calculator</source>
        <translation>übersprungen, auf dem Rechner gibt es eine Variable dieses Namens</translation>
    </message>
    <message>
        <source>this listing may be incomplete</source>
        <translation>diese Liste ist womöglich unvollständig</translation>
    </message>
    <message>
        <source>Connecting ...</source>
        <translation>Verbindung wird hergestellt …</translation>
    </message>
    <message>
        <source>On the QV-T1:

1.  Type &apos; ALPHA  X   (or any other name)
2.  Press: Left-Shift   I/O   NXT   XRECV
3.  The receive command should start.
4.  Press OK below.

It is faster if you press OK then do XRECV
but this prompt will disappear when you press
OK
</source>
        <translation>Auf dem QV-T1:

1.  Tippen Sie &apos; ALPHA  X   (oder einen anderen Namen)
2.  Drücken Sie: Left-Shift   I/O   NXT   XRECV
3.  Der Empfangsbefehl sollte starten.
4.  Drücken Sie unten auf OK.

Es geht schneller, wenn Sie erst OK drücken und dann XRECV,
aber dieser Hinweis verschwindet, sobald Sie
OK drücken
</translation>
    </message>
    <message>
        <source>On the QV-T1:

1.  The server should now be in the &apos;X&apos; variable 
     (or name that you used)
2.  Press VAR  then  X to place the library on the 
     stack
3.  Type 0 (or 1)  STO  to store into port 0 (or 1)
4.  Turn the QV-T1 off then on
5.  Press:  right-shit   LIBRARY
6.  The menu labeled XSRVR contains the 
     XModem Server
</source>
        <translation>Auf dem QV-T1:

1.  Der Server sollte jetzt in der Variablen &apos;X&apos; liegen
     (oder unter dem Namen, den Sie verwendet haben)
2.  Drücken Sie VAR  und dann  X, um die Bibliothek auf den
     Stack zu legen
3.  Tippen Sie 0 (oder 1)  STO, um sie in Port 0 (oder 1) zu speichern
4.  Schalten Sie den QV-T1 aus und wieder ein
5.  Drücken Sie:  Right-Shift   LIBRARY
6.  Das Menü XSRVR enthält den
     XModem-Server
</translation>
    </message>
    <message>
        <source>Setup Calculator Screen, then

On the QV-T1S:
   Press ON plus 1

On the QV-T2
   Press ON plus up-arrow
</source>
        <translation>Richten Sie den Bildschirm des Rechners ein, dann

Auf dem QV-T1S:
   Drücken Sie ON und 1

Auf dem QV-T2:
   Drücken Sie ON und Pfeil nach oben
</translation>
    </message>
    <message>
        <source>On the calculator:

1.  Type  &apos;  ALPHA  X  (or any other name)
2.  Press (QV-T1): Left-Shift   I/O   NXT   XRECV
     Press (QV-T2): XRECV
3.  The receive command should start.
4.  Press OK below.

It is faster if you press OK then do XRECV
but this prompt will disappear when you press
OK
</source>
        <translation>Auf dem Rechner:

1.  Tippen Sie  &apos;  ALPHA  X  (oder einen anderen Namen)
2.  Drücken Sie (QV-T1): Left-Shift   I/O   NXT   XRECV
     Drücken Sie (QV-T2): XRECV
3.  Der Empfangsbefehl sollte starten.
4.  Drücken Sie unten auf OK.

Es geht schneller, wenn Sie erst OK drücken und dann XRECV,
aber dieser Hinweis verschwindet, sobald Sie
OK drücken
</translation>
    </message>
    <message>
        <source>On the calculator:

1.  The file should now be in the &apos;X&apos; variable 
     (or name that you used)
</source>
        <translation>Auf dem Rechner:

1.  Die Datei sollte jetzt in der Variablen &apos;X&apos; liegen
     (oder unter dem Namen, den Sie verwendet haben)
</translation>
    </message>
    <message>
        <source>On the Calculator:

1.  Type &apos; and the name of the item to send
2.  Press: XSEND
3.  The send command should start.
4.  Press OK below.
</source>
        <translation>Auf dem Rechner:

1.  Tippen Sie &apos; und den Namen des zu sendenden Objekts
2.  Drücken Sie: XSEND
3.  Der Sendebefehl sollte starten.
4.  Drücken Sie unten auf OK.
</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>verbindet</translation>
    </message>
    <message>
        <source>working</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>system binary</source>
        <translation>Systemganzzahl</translation>
    </message>
    <message>
        <source>real number</source>
        <translation>reelle Zahl</translation>
    </message>
    <message>
        <source>long real</source>
        <translation>lange reelle Zahl</translation>
    </message>
    <message>
        <source>complex number</source>
        <translation>komplexe Zahl</translation>
    </message>
    <message>
        <source>long complex</source>
        <translation>lange komplexe Zahl</translation>
    </message>
    <message>
        <source>character</source>
        <translation>Zeichen</translation>
    </message>
    <message>
        <source>array</source>
        <translation>Feld</translation>
    </message>
    <message>
        <source>linked array</source>
        <translation>verknüpftes Feld</translation>
    </message>
    <message>
        <source>string</source>
        <translation>Zeichenkette</translation>
    </message>
    <message>
        <source>binary integer</source>
        <translation>Binärzahl</translation>
    </message>
    <message>
        <source>list</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>directory</source>
        <translation>Verzeichnis</translation>
    </message>
    <message>
        <source>algebraic</source>
        <translation>algebraischer Ausdruck</translation>
    </message>
    <message>
        <source>unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>tagged</source>
        <translation>markiertes Objekt</translation>
    </message>
    <message>
        <source>graphic</source>
        <translation>Grafik</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Bibliothek</translation>
    </message>
    <message>
        <source>backup</source>
        <translation>Sicherung</translation>
    </message>
    <message>
        <source>library data</source>
        <translation>Bibliotheksdaten</translation>
    </message>
    <message>
        <source>extended pointer</source>
        <translation>erweiterter Zeiger</translation>
    </message>
    <message>
        <source>extended 1</source>
        <translation>erweitert 1</translation>
    </message>
    <message>
        <source>extended 2</source>
        <translation>erweitert 2</translation>
    </message>
    <message>
        <source>extended 3</source>
        <translation>erweitert 3</translation>
    </message>
    <message>
        <source>program</source>
        <translation>Programm</translation>
    </message>
    <message>
        <source>code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>global name</source>
        <translation>globaler Name</translation>
    </message>
    <message>
        <source>local name</source>
        <translation>lokaler Name</translation>
    </message>
    <message>
        <source>library name</source>
        <translation>Bibliotheksname</translation>
    </message>
    <message>
        <source>end marker</source>
        <translation>Endemarke</translation>
    </message>
    <message>
        <source>integer</source>
        <translation>Ganzzahl</translation>
    </message>
    <message>
        <source>matrix</source>
        <translation>Matrix</translation>
    </message>
    <message>
        <source>flash pointer</source>
        <translation>Flash-Zeiger</translation>
    </message>
    <message>
        <source>aplet</source>
        <translation>Aplet</translation>
    </message>
    <message>
        <source>minifont</source>
        <translation>Minischrift</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>The connectivity kit is unable to open the communication com :%1</source>
        <translation>Das Verbindungsprogramm kann die Schnittstelle nicht öffnen: %1</translation>
    </message>
    <message>
        <source>%1: the calculator did not answer (is its XModem server running?)</source>
        <translation>%1: Der Rechner hat nicht geantwortet (läuft sein XModem-Server?)</translation>
    </message>
    <message>
        <source>The speed &apos;%1&apos; is not a number.</source>
        <translation>Die Geschwindigkeit „%1“ ist keine Zahl.</translation>
    </message>
    <message>
        <source>The speed &apos;%1&apos; is not valid.</source>
        <translation>Die Geschwindigkeit „%1“ ist ungültig.</translation>
    </message>
    <message>
        <source>Command too long (%1 bytes)</source>
        <translation>Befehl zu lang (%1 Bytes)</translation>
    </message>
    <message>
        <source>Unable to open file %1 %2</source>
        <translation>Datei %1 lässt sich nicht öffnen %2</translation>
    </message>
    <message>
        <source>Cannot write to file %1 %2</source>
        <translation>In die Datei %1 kann nicht geschrieben werden %2</translation>
    </message>
    <message>
        <source>Cannot read from file %1</source>
        <translation>Aus der Datei kann nicht gelesen werden %1</translation>
    </message>
    <message>
        <source>The copy was cut short: %1 of %2 bytes arrived</source>
        <translation>Die Kopie brach vorzeitig ab: %1 von %2 Bytes sind angekommen</translation>
    </message>
    <message>
        <source>The calculator kept sending past the end of the object (%1 bytes, at most %2 expected); the copy was cancelled</source>
        <translation>Der Rechner sendete über das Ende des Objekts hinaus (%1 Bytes, höchstens %2 erwartet); die Kopie wurde abgebrochen</translation>
    </message>
    <message>
        <source>The text is too long for one string on the calculator: %1 characters</source>
        <translation>Der Text ist zu lang für eine Zeichenkette auf dem Rechner: %1 Zeichen</translation>
    </message>
    <message>
        <source>The name &apos;%1&apos; is not valid UTF-8 text.</source>
        <translation>Der Name „%1“ ist kein gültiger UTF-8-Text.</translation>
    </message>
    <message>
        <source>The name &apos;%1&apos; holds the character %2, which the calculator&apos;s character set does not have.</source>
        <translation>Der Name „%1“ enthält das Zeichen %2, das der Zeichensatz des Rechners nicht kennt.</translation>
    </message>
    <message>
        <source>The name %1 is too long for a file name on this computer (%2 bytes, at most %3); rename it on the calculator first.</source>
        <translation>Der Name %1 ist zu lang für einen Dateinamen auf diesem Computer (%2 Bytes, höchstens %3); benennen Sie ihn zuerst auf dem Rechner um.</translation>
    </message>
    <message>
        <source>Cannot rename &apos;%1&apos; to &apos;%2&apos;: %3</source>
        <translation>„%1“ kann nicht in „%2“ umbenannt werden: %3</translation>
    </message>
    <message>
        <source>Cannot create directory &apos;%1&apos;: %2</source>
        <translation>Verzeichnis „%1“ kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>The temporary folder path is too long: %1</source>
        <translation>Der Pfad des temporären Ordners ist zu lang: %1</translation>
    </message>
    <message>
        <source>skipped, the calculator cannot change into it (%1)</source>
        <translation>übersprungen, der Rechner kann nicht hineinwechseln (%1)</translation>
    </message>
    <message>
        <source>skipped, deeper than %1 levels</source>
        <translation>übersprungen, tiefer als %1 Ebenen</translation>
    </message>
    <message>
        <source>skipped: %1</source>
        <translation>übersprungen: %1</translation>
    </message>
    <message>
        <source>this listing is incomplete (%1 of %2 entries shown)</source>
        <translation>diese Liste ist unvollständig (%1 von %2 Einträgen angezeigt)</translation>
    </message>
    <message>
        <source>%1: not sent: %2</source>
        <translation>%1: nicht gesendet: %2</translation>
    </message>
    <message>
        <source>%1 not sent: %2</source>
        <translation>%1 nicht gesendet: %2</translation>
    </message>
    <message>
        <source>Copying %1</source>
        <translation>%1 wird kopiert</translation>
    </message>
    <message>
        <source>Error (%1)</source>
        <translation>Fehler (%1)</translation>
    </message>
    <message>
        <source>%1/%2 bytes
(%3%)
%4 byte/s</source>
        <translation>%1/%2 Bytes
(%3 %)
%4 Byte/s</translation>
    </message>
    <message>
        <source>%1/%2 Kbytes
(%3%)
%4 Kbyte/s</source>
        <translation>%1/%2 KByte
(%3 %)
%4 KByte/s</translation>
    </message>
    <message>
        <source>%1 sent at %2 Kbyte/s</source>
        <translation>%1 mit %2 KByte/s gesendet</translation>
    </message>
    <message>
        <source>%1 Received at %2 Kbyte/s</source>
        <translation>%1 mit %2 KByte/s empfangen</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>Capturing Screen</source>
        <translation>Bildschirmaufnahme</translation>
    </message>
    <message>
        <source>No screen arrived within %1 s: check the cable and that the calculator&apos;s I/O speed is %2 baud, then capture again and press the calculator&apos;s screen-send keys (ON plus 1 on the QV-T1S, ON plus up-arrow on the QV-T2) just after OK</source>
        <translation>Innerhalb von %1 s kam kein Bildschirm an: Prüfen Sie das Kabel und ob die E/A-Geschwindigkeit des Rechners %2 Baud ist, nehmen Sie dann erneut auf und drücken Sie gleich nach OK die Tasten des Rechners, die den Bildschirm senden (ON und 1 am QV-T1S, ON und Pfeil nach oben am QV-T2)</translation>
    </message>
    <message>
        <source>The port %1 opened, but no calculator answered on it. Start the XModem server on the calculator (its XSRVR menu), check that the calculator&apos;s I/O speed is %2 baud, and connect again.</source>
        <translation>Der Anschluss %1 wurde geöffnet, aber kein Rechner hat darauf geantwortet. Starten Sie den XModem-Server auf dem Rechner (sein Menü XSRVR), prüfen Sie, ob die E/A-Geschwindigkeit des Rechners %2 Baud ist, und verbinden Sie erneut.</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::NameConflicts</name>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 ist bereits vorhanden. Ersetzen?</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation>Ü&amp;berspringen</translation>
    </message>
    <message>
        <source>Replace &amp;All</source>
        <translation>&amp;Alle ersetzen</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::Settings</name>
    <message>
        <source>The settings could not be written to %1</source>
        <translation>Die Einstellungen konnten nicht in %1 geschrieben werden</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TExchangeGuard</name>
    <message>
        <source>Kestrix is still talking to the calculator; try again when it is done.</source>
        <translation>Kestrix spricht noch mit dem Rechner; versuchen Sie es erneut, wenn es fertig ist.</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFCapture</name>
    <message>
        <source>Screen capture</source>
        <translation>Bildschirmaufnahme</translation>
    </message>
    <message>
        <source>Calculator Screen Image</source>
        <translation>Bild des Rechnerbildschirms</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Save Screen As</source>
        <translation>Bildschirm speichern unter</translation>
    </message>
    <message>
        <source>PNG Images (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
    <message>
        <source>Cannot save the picture to
%1</source>
        <translation>Das Bild kann nicht gespeichert werden unter
%1</translation>
    </message>
    <message>
        <source>Calculator screen</source>
        <translation>Bildschirm des Rechners</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFCmStatus</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFDownLd</name>
    <message>
        <source>Set the Calculator</source>
        <translation>Rechner vorbereiten</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>Anleitung</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFProperty</name>
    <message>
        <source>%1 B</source>
        <translation>%1 B</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1min : %2s</source>
        <translation>%1 min : %2 s</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Estimated download time</source>
        <translation>Geschätzte Übertragungsdauer</translation>
    </message>
    <message>
        <source>File name(s)</source>
        <translation>Dateiname(n)</translation>
    </message>
    <message>
        <source>Total File size</source>
        <translation>Gesamtgröße</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>File names</source>
        <translation>Dateinamen</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFQVDir</name>
    <message>
        <source>These files cannot be read and are left out:
%1</source>
        <translation>Diese Dateien lassen sich nicht lesen und werden ausgelassen:
%1</translation>
    </message>
    <message>
        <source>the calculator&apos;s directory %1</source>
        <translation>das Verzeichnis %1 des Rechners</translation>
    </message>
    <message>
        <source>the calculator, after searching every port for it</source>
        <translation>den Rechner, nachdem alle Schnittstellen nach ihm durchsucht wurden</translation>
    </message>
    <message>
        <source>the calculator, after you have chosen its port and connected</source>
        <translation>den Rechner, nachdem Sie seine Schnittstelle gewählt und verbunden haben</translation>
    </message>
    <message>
        <source>the calculator, after connecting on %1</source>
        <translation>den Rechner, nach dem Verbinden über %1</translation>
    </message>
    <message>
        <source>Send 1 file to %1?

%2</source>
        <translation>1 Datei an %1 senden?

%2</translation>
    </message>
    <message>
        <source>Send %3 files to %1?

%2</source>
        <translation>%3 Dateien an %1 senden?

%2</translation>
    </message>
    <message>
        <source>Kestrix is not connected, so the files were not sent. Connect to the calculator and paste or drop them.</source>
        <translation>Kestrix ist nicht verbunden, daher wurden die Dateien nicht gesendet. Verbinden Sie sich mit dem Rechner und fügen Sie sie ein oder ziehen Sie sie hinein.</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>  Connect using:</source>
        <translation>  Verbinden über:</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Please wait while connecting</source>
        <translation>Bitte warten, die Verbindung wird hergestellt</translation>
    </message>
    <message>
        <source>Select a communications port</source>
        <translation>Schnittstelle wählen</translation>
    </message>
    <message>
        <source>Show log window</source>
        <translation>Protokollfenster anzeigen</translation>
    </message>
    <message>
        <source>Calculator directory structure</source>
        <translation>Verzeichnisstruktur des Rechners</translation>
    </message>
    <message>
        <source>Calculator files, right click for properties or menu</source>
        <translation>Dateien des Rechners, Rechtsklick für Eigenschaften oder Menü</translation>
    </message>
    <message>
        <source>Last command</source>
        <translation>Letzter Befehl</translation>
    </message>
    <message>
        <source>QV Xmodem Connectivity Kit</source>
        <translation>QV-Xmodem-Verbindungsprogramm</translation>
    </message>
    <message>
        <source>Kestrix, %1</source>
        <translation>Kestrix, %1</translation>
    </message>
    <message>
        <source>Name of the variable:</source>
        <translation>Name der Variablen:</translation>
    </message>
    <message>
        <source>Choose the port of the calculator&apos;s cable, or Auto, before you connect.</source>
        <translation>Wählen Sie vor dem Verbinden die Schnittstelle des Rechnerkabels oder Auto.</translation>
    </message>
    <message>
        <source>The port %1 is not there now. Plug in the calculator&apos;s cable, or choose another port.</source>
        <translation>Die Schnittstelle %1 ist gerade nicht vorhanden. Schließen Sie das Kabel des Rechners an oder wählen Sie eine andere Schnittstelle.</translation>
    </message>
    <message>
        <source>Connect failed: %1</source>
        <translation>Verbinden fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Connect failed.</source>
        <translation>Verbinden fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Dis&amp;connect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>QV Files (*.qv)|*.QV|All Files (*.*)|*.*</source>
        <translation>QV-Dateien (*.qv)|*.QV|Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source>Listing %1…</source>
        <translation>%1 wird gelesen…</translation>
    </message>
    <message>
        <source>Free Mem: %1</source>
        <translation>Frei: %1</translation>
    </message>
    <message>
        <source>Kestrix</source>
        <translation>Kestrix</translation>
    </message>
    <message>
        <source>%1 is a text file. Compile it on the calculator into the variable %2, or store it there as a string?</source>
        <translation>%1 ist eine Textdatei. Soll sie auf dem Rechner in die Variable %2 kompiliert oder dort als Zeichenkette gespeichert werden?</translation>
    </message>
    <message>
        <source>Compile as a program</source>
        <translation>Als Programm kompilieren</translation>
    </message>
    <message>
        <source>Store as a string</source>
        <translation>Als Zeichenkette speichern</translation>
    </message>
    <message>
        <source>Not connected: connect to edit %1</source>
        <translation>Nicht verbunden: verbinden Sie sich, um %1 zu bearbeiten</translation>
    </message>
    <message>
        <source>Fetching the text of %1…</source>
        <translation>Text von %1 wird geholt…</translation>
    </message>
    <message>
        <source>Cannot edit %1 as text: %2</source>
        <translation>%1 kann nicht als Text bearbeitet werden: %2</translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>Nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>Not sent: %1</source>
        <translation>Nicht gesendet: %1</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Save to Calculator</source>
        <translation>Im Rechner speichern</translation>
    </message>
    <message>
        <source>Compiling %1…</source>
        <translation>%1 wird kompiliert…</translation>
    </message>
    <message>
        <source>Not connected: connect to save %1</source>
        <translation>Nicht verbunden: verbinden Sie sich, um %1 zu speichern</translation>
    </message>
    <message>
        <source>Not saved: %1. The text is kept here.</source>
        <translation>Nicht gespeichert: %1. Der Text bleibt hier erhalten.</translation>
    </message>
    <message>
        <source>The calculator cannot compile the text: %1</source>
        <translation>Der Rechner kann den Text nicht kompilieren: %1</translation>
    </message>
    <message>
        <source>Not saved: %1 exists and stays as it is.</source>
        <translation>Nicht gespeichert: %1 ist vorhanden und bleibt unverändert.</translation>
    </message>
    <message>
        <source>Stored %1/%2 from text</source>
        <translation>%1/%2 aus Text gespeichert</translation>
    </message>
    <message>
        <source>%1 not sent: %2</source>
        <translation>%1 nicht gesendet: %2</translation>
    </message>
    <message>
        <source>%1: the calculator cannot compile it: %2</source>
        <translation>%1: Der Rechner kann es nicht kompilieren: %2</translation>
    </message>
    <message>
        <source>%1 not compiled: %2</source>
        <translation>%1 nicht kompiliert: %2</translation>
    </message>
    <message>
        <source>Storing %1…</source>
        <translation>%1 wird gespeichert…</translation>
    </message>
    <message>
        <source>%1 not stored: %2</source>
        <translation>%1 nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>Cannot create a temporary folder: %1</source>
        <translation>Ein temporärer Ordner kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>Cannot create the temporary folder %1</source>
        <translation>Der temporäre Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Copy of %1</source>
        <translation>Kopie von %1</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Empfangen:</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 und %2 weitere</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet:</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>Deleting %1…</source>
        <translation>%1 wird gelöscht…</translation>
    </message>
    <message>
        <source>HOME (QV-%1)</source>
        <translation>HOME (QV-%1)</translation>
    </message>
    <message>
        <source>the transfer did not complete</source>
        <translation>die Übertragung wurde nicht abgeschlossen</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>%1 %2 (%3)</source>
        <translation>%1 %2 (%3)</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>%1 cancelled; the connection was closed. Press Connect to resume.</source>
        <translation>%1 abgebrochen; die Verbindung wurde geschlossen. Drücken Sie auf Verbinden, um fortzufahren.</translation>
    </message>
    <message>
        <source>%1 cancelled.</source>
        <translation>%1 abgebrochen.</translation>
    </message>
    <message>
        <source>Download of %1</source>
        <translation>Senden von %1</translation>
    </message>
    <message>
        <source>Cannot read the XModem server library %1</source>
        <translation>Die XModem-Server-Bibliothek %1 lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>%1 holds the calculator&apos;s XModem server program, which does not come with Kestrix. Copy it from the calculator&apos;s software into %2 and try again.</source>
        <translation>%1 enthält das XModem-Serverprogramm des Rechners, das Kestrix nicht beiliegt. Kopieren Sie es aus der Software des Rechners nach %2 und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Download File to Calculator</source>
        <translation>Datei an den Rechner senden</translation>
    </message>
    <message>
        <source>Upload File to PC</source>
        <translation>Datei vom Rechner empfangen</translation>
    </message>
    <message>
        <source>Upload of %1</source>
        <translation>Empfang von %1</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>Bildschirmaufnahme</translation>
    </message>
    <message>
        <source>Screen captured</source>
        <translation>Bildschirm aufgenommen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>Pr&amp;operties</source>
        <translation>Ei&amp;genschaften</translation>
    </message>
    <message>
        <source>&amp;Put Project (Auto-XSERV)</source>
        <translation>&amp;Projekt übertragen (Auto-XSERV)</translation>
    </message>
    <message>
        <source>Download Ser&amp;ver (Manual-XRECV)</source>
        <translation>Se&amp;rver senden (Manuell-XRECV)</translation>
    </message>
    <message>
        <source>Download Pro&amp;ject (Manual-XRECV)</source>
        <translation>Pro&amp;jekt senden (Manuell-XRECV)</translation>
    </message>
    <message>
        <source>Download &amp;File (Manual-XRECV)</source>
        <translation>Datei sen&amp;den (Manuell-XRECV)</translation>
    </message>
    <message>
        <source>&amp;Upload File (Manual-XSEND)</source>
        <translation>Datei e&amp;mpfangen (Manuell-XSEND)</translation>
    </message>
    <message>
        <source>Capture Calculator &amp;Screen</source>
        <translation>&amp;Bildschirm des Rechners aufnehmen</translation>
    </message>
    <message>
        <source>&amp;New Program…</source>
        <translation>&amp;Neues Programm…</translation>
    </message>
    <message>
        <source>Send to &amp;All Calculators…</source>
        <translation>An &amp;alle Rechner senden…</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy as &amp;Text</source>
        <translation>Als &amp;Text kopieren</translation>
    </message>
    <message>
        <source>Copy Pict&amp;ure</source>
        <translation>&amp;Bild kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Edit as Te&amp;xt…</source>
        <translation>Als Te&amp;xt bearbeiten…</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Invert Selection</source>
        <translation>Auswahl &amp;umkehren</translation>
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
        <source>Status &amp;Bar</source>
        <translation>&amp;Statusleiste</translation>
    </message>
    <message>
        <source>Lar&amp;ge Icons</source>
        <translation>&amp;Große Symbole</translation>
    </message>
    <message>
        <source>S&amp;mall Icons</source>
        <translation>&amp;Kleine Symbole</translation>
    </message>
    <message>
        <source>&amp;List</source>
        <translation>&amp;Liste</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>L&amp;og</source>
        <translation>&amp;Protokoll</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents and Index</source>
        <translation>&amp;Inhalt und Index</translation>
    </message>
    <message>
        <source>Communications &amp;Topic</source>
        <translation>&amp;Thema Kommunikation</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Re&amp;fresh</source>
        <translation>Aktualisie&amp;ren</translation>
    </message>
    <message>
        <source>Send project file using XModem Server</source>
        <translation>Projektdatei über den XModem-Server senden</translation>
    </message>
    <message>
        <source>directory</source>
        <translation>Verzeichnis</translation>
    </message>
    <message>
        <source>variable</source>
        <translation>Variable</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(leer)</translation>
    </message>
    <message>
        <source>%1: %2, %3</source>
        <translation>%1: %2, %3</translation>
    </message>
    <message>
        <source> (damaged)</source>
        <translation> (beschädigt)</translation>
    </message>
    <message>
        <source>Fetching…</source>
        <translation>Wird geholt…</translation>
    </message>
    <message>
        <source>%1 entries selected</source>
        <translation>%1 Einträge ausgewählt</translation>
    </message>
    <message>
        <source>Not listed yet: open the directory to list its entries.</source>
        <translation>Noch nicht gelesen: öffnen Sie das Verzeichnis, um seine Einträge aufzulisten.</translation>
    </message>
    <message>
        <source>Not connected: connect to fetch %1</source>
        <translation>Nicht verbunden: verbinden Sie sich, um %1 zu holen</translation>
    </message>
    <message>
        <source>Fetching %1…</source>
        <translation>%1 wird geholt…</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>Cannot fetch %1: %2</source>
        <translation>%1 kann nicht geholt werden: %2</translation>
    </message>
    <message>
        <source>%1 is no graphic: there is no picture to copy</source>
        <translation>%1 ist keine Grafik: es gibt kein Bild zum Kopieren</translation>
    </message>
    <message>
        <source>Back Up Calculator</source>
        <translation>Rechner sichern</translation>
    </message>
    <message>
        <source>Restore Calculator</source>
        <translation>Rechner wiederherstellen</translation>
    </message>
    <message>
        <source>Backing Up the Calculator</source>
        <translation>Rechner wird gesichert</translation>
    </message>
    <message>
        <source>Restoring the Calculator</source>
        <translation>Rechner wird wiederhergestellt</translation>
    </message>
    <message>
        <source>Listing the calculator…</source>
        <translation>Inhalt des Rechners wird gelesen…</translation>
    </message>
    <message>
        <source>Backup cancelled; nothing was saved.</source>
        <translation>Sicherung abgebrochen; es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>Restore cancelled; nothing was sent.</source>
        <translation>Wiederherstellung abgebrochen; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>%1 variable on the calculator has the name of a file in the backup and will be replaced:</source>
        <translation>%1 Variable auf dem Rechner trägt den Namen einer Datei der Sicherung und wird ersetzt:</translation>
    </message>
    <message>
        <source>%1 variables on the calculator have the names of files in the backup and will be replaced:</source>
        <translation>%1 Variablen auf dem Rechner tragen die Namen von Dateien der Sicherung und werden ersetzt:</translation>
    </message>
    <message>
        <source>Replace them?</source>
        <translation>Ersetzen?</translation>
    </message>
    <message>
        <source>Restore not started; nothing on the calculator was replaced.</source>
        <translation>Wiederherstellung nicht begonnen; auf dem Rechner wurde nichts ersetzt.</translation>
    </message>
    <message>
        <source>The backup saved %1 file.</source>
        <translation>Die Sicherung hat %1 Datei gespeichert.</translation>
    </message>
    <message>
        <source>The backup saved %1 files.</source>
        <translation>Die Sicherung hat %1 Dateien gespeichert.</translation>
    </message>
    <message>
        <source>The restore sent %1 file to the calculator.</source>
        <translation>Die Wiederherstellung hat %1 Datei an den Rechner gesendet.</translation>
    </message>
    <message>
        <source>The restore sent %1 files to the calculator.</source>
        <translation>Die Wiederherstellung hat %1 Dateien an den Rechner gesendet.</translation>
    </message>
    <message>
        <source>Backup cancelled after saving %1 of %2 files.</source>
        <translation>Sicherung abgebrochen, nachdem %1 von %2 Dateien gespeichert waren.</translation>
    </message>
    <message>
        <source>Restore cancelled after sending %1 of %2 files.</source>
        <translation>Wiederherstellung abgebrochen, nachdem %1 von %2 Dateien gesendet waren.</translation>
    </message>
    <message>
        <source>Each file saved is complete; the others were not saved.</source>
        <translation>Jede gespeicherte Datei ist vollständig; die übrigen wurden nicht gespeichert.</translation>
    </message>
    <message>
        <source>Each variable sent is complete; the others were not sent.</source>
        <translation>Jede gesendete Variable ist vollständig; die übrigen wurden nicht gesendet.</translation>
    </message>
    <message>
        <source>The backup is in %1</source>
        <translation>Die Sicherung liegt in %1</translation>
    </message>
    <message>
        <source>Restored from %1</source>
        <translation>Wiederhergestellt aus %1</translation>
    </message>
    <message>
        <source>%1 entry failed:</source>
        <translation>%1 Eintrag fehlgeschlagen:</translation>
    </message>
    <message>
        <source>%1 entries failed:</source>
        <translation>%1 Einträge fehlgeschlagen:</translation>
    </message>
    <message>
        <source>  Speed:</source>
        <translation>  Geschwindigkeit:</translation>
    </message>
    <message>
        <source>The line speed in baud; the calculator must use the same</source>
        <translation>Die Leitungsgeschwindigkeit in Baud; der Rechner muss dieselbe verwenden</translation>
    </message>
    <message>
        <source>Line speed</source>
        <translation>Leitungsgeschwindigkeit</translation>
    </message>
    <message>
        <source>The line speed in baud</source>
        <translation>Die Leitungsgeschwindigkeit in Baud</translation>
    </message>
    <message>
        <source>L&amp;ine Speed</source>
        <translation>Leitungsg&amp;eschwindigkeit</translation>
    </message>
    <message>
        <source>%1 baud</source>
        <translation>%1 Baud</translation>
    </message>
    <message>
        <source>The line speed %1 baud applies at the next connect; set the calculator to the same speed.</source>
        <translation>Die Leitungsgeschwindigkeit %1 Baud gilt ab dem nächsten Verbinden; stellen Sie den Rechner auf dieselbe Geschwindigkeit ein.</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>Connect using</source>
        <translation>Verbinden über</translation>
    </message>
    <message>
        <source>Calculator folders</source>
        <translation>Ordner des Rechners</translation>
    </message>
    <message>
        <source>Calculator files</source>
        <translation>Dateien des Rechners</translation>
    </message>
    <message>
        <source>Folders and files</source>
        <translation>Ordner und Dateien</translation>
    </message>
    <message>
        <source>Files and preview</source>
        <translation>Dateien und Vorschau</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>Statusleiste</translation>
    </message>
    <message>
        <source>Free memory of the calculator</source>
        <translation>Freier Speicher des Rechners</translation>
    </message>
    <message>
        <source>Waiting for the calculator&apos;s screen…</source>
        <translation>Warten auf den Bildschirm des Rechners…</translation>
    </message>
    <message>
        <source>Sav&amp;e to Folder…</source>
        <translation>In &amp;Ordner speichern…</translation>
    </message>
    <message>
        <source>&amp;Back Up Calculator…</source>
        <translation>Rechner s&amp;ichern…</translation>
    </message>
    <message>
        <source>Res&amp;tore Calculator…</source>
        <translation>Rechner &amp;wiederherstellen…</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>Save to %1 cancelled after %2 of %3 items (%4 saved).</source>
        <translation>Speichern in %1 nach %2 von %3 Einträgen abgebrochen (%4 gespeichert).</translation>
    </message>
    <message>
        <source>Saved %1 to %2; not everything was saved.</source>
        <translation>%1 in %2 gespeichert; nicht alles wurde gespeichert.</translation>
    </message>
    <message>
        <source>Saved %1 to %2.</source>
        <translation>%1 in %2 gespeichert.</translation>
    </message>
    <message>
        <source>Save to Folder</source>
        <translation>In Ordner speichern</translation>
    </message>
    <message>
        <source>Saving to %1…</source>
        <translation>Wird in %1 gespeichert…</translation>
    </message>
    <message>
        <source>: the connection to the calculator was lost</source>
        <translation>: die Verbindung zum Rechner ist abgebrochen</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 %2 (a file of %3)</source>
        <translation>%1 %2 (eine Datei von %3)</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFSendAll</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Send to All Calculators</source>
        <translation>An alle Rechner senden</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Familie</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Files to send</source>
        <translation>Zu sendende Dateien</translation>
    </message>
    <message>
        <source>Calculator objects (*.qv);;All files (*)</source>
        <translation>Rechnerobjekte (*.qv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Add the files to send first.</source>
        <translation>Fügen Sie zuerst die zu sendenden Dateien hinzu.</translation>
    </message>
    <message>
        <source>Tick at least one calculator.</source>
        <translation>Kreuzen Sie mindestens einen Rechner an.</translation>
    </message>
    <message>
        <source>Cannot read %1.</source>
        <translation>%1 lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>%1: not sent: %2.</source>
        <translation>%1: nicht gesendet: %2.</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>Wird gesendet…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 B/s</source>
        <translation>%1 B/s</translation>
    </message>
    <message>
        <source>%1 of %2 calculators succeeded (cancelled).</source>
        <translation>%1 von %2 Rechnern erfolgreich (abgebrochen).</translation>
    </message>
    <message>
        <source>%1 of %2 calculators succeeded.</source>
        <translation>%1 von %2 Rechnern erfolgreich.</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
    <message>
        <source>&amp;Add Files…</source>
        <translation>Dateien &amp;hinzufügen…</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Also send files of the &amp;other calculator family</source>
        <translation>Auch Dateien der &amp;anderen Rechnerfamilie senden</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <source>PC files</source>
        <translation>Dateien auf dem PC</translation>
    </message>
    <message>
        <source>Calculator directory</source>
        <translation>Verzeichnis im Rechner</translation>
    </message>
    <message>
        <source>Calculators</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>Calculator &amp;directory:</source>
        <translation>&amp;Verzeichnis im Rechner:</translation>
    </message>
    <message>
        <source>PC &amp;files:</source>
        <translation>&amp;Dateien auf dem PC:</translation>
    </message>
    <message>
        <source>&amp;Calculators:</source>
        <translation>&amp;Rechner:</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFTreeCopy</name>
    <message>
        <source>Progress of the copy</source>
        <translation>Fortschritt der Kopie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stopping after %1…</source>
        <translation>Hält nach %1 an…</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Wird angehalten…</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>Datei %1 von %2</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 von %2 Bytes</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFileList</name>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Size (bytes)</source>
        <translation>Größe (Bytes)</translation>
    </message>
    <message>
        <source>The size of each entry on the calculator, in bytes</source>
        <translation>Die Größe jedes Eintrags auf dem Rechner, in Bytes</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::THelpViewer</name>
    <message>
        <source>Kestrix Help</source>
        <translation>Kestrix-Hilfe</translation>
    </message>
    <message>
        <source>Look for</source>
        <translation>Suchen nach</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Vorwärts</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Startseite</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Help is not installed&lt;/h2&gt;&lt;p&gt;The help collection %1 could not be opened.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Die Hilfe ist nicht installiert&lt;/h2&gt;&lt;p&gt;Die Hilfesammlung %1 ließ sich nicht öffnen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h2&gt;No help topic&lt;/h2&gt;&lt;p&gt;There is no help topic number %1.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Kein Hilfethema&lt;/h2&gt;&lt;p&gt;Es gibt kein Hilfethema mit der Nummer %1.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Look for in the index</source>
        <translation>Im Index suchen</translation>
    </message>
    <message>
        <source>Help page</source>
        <translation>Hilfeseite</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TLogForm</name>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy the selected lines, or all lines when none are selected</source>
        <translation>Die ausgewählten Zeilen kopieren, oder alle, wenn keine ausgewählt ist</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Save the log to a text file</source>
        <translation>Das Protokoll in einer Textdatei speichern</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Save Log As</source>
        <translation>Protokoll speichern unter</translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Cannot save the log to
%1

%2</source>
        <translation>Das Protokoll kann nicht gespeichert werden unter
%1

%2</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TPortSelector</name>
    <message>
        <source>%1 (not present)</source>
        <translation>%1 (nicht vorhanden)</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TPreviewPane</name>
    <message>
        <source>Value of the selected variable</source>
        <translation>Wert der ausgewählten Variablen</translation>
    </message>
    <message>
        <source>Picture of the selected variable</source>
        <translation>Bild der ausgewählten Variablen</translation>
    </message>
    <message>
        <source>Fetch</source>
        <translation>Holen</translation>
    </message>
    <message>
        <source>Fetch the variable from the calculator and show its value</source>
        <translation>Die Variable vom Rechner holen und ihren Wert anzeigen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>%1 × %2</source>
        <translation>%1 × %2</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TTextEditor</name>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Text of the variable</source>
        <translation>Text der Variablen</translation>
    </message>
    <message>
        <source>Characters the keyboard lacks</source>
        <translation>Zeichen, die der Tastatur fehlen</translation>
    </message>
    <message>
        <source>Insert %1</source>
        <translation>%1 einfügen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Save to Calculator</source>
        <translation>&amp;Im Rechner speichern</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Speichern &amp;unter…</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>New program in %1</source>
        <translation>Neues Programm in %1</translation>
    </message>
    <message>
        <source>%1[*] — Kestrix</source>
        <translation>%1[*] — Kestrix</translation>
    </message>
    <message>
        <source>Fetching the text of %1…</source>
        <translation>Text von %1 wird geholt…</translation>
    </message>
    <message>
        <source>Saving to the calculator…</source>
        <translation>Wird im Rechner gespeichert…</translation>
    </message>
    <message>
        <source>Saved to the calculator as %1/%2</source>
        <translation>Im Rechner gespeichert als %1/%2</translation>
    </message>
    <message>
        <source>A save is under way: wait for its end before saving again.</source>
        <translation>Es wird gerade gespeichert: warten Sie das Ende ab, bevor Sie erneut speichern.</translation>
    </message>
    <message>
        <source>The new program</source>
        <translation>Das neue Programm</translation>
    </message>
    <message>
        <source>Kestrix</source>
        <translation>Kestrix</translation>
    </message>
    <message>
        <source>%1 has edits that are not in the calculator. Save them?</source>
        <translation>%1 enthält Änderungen, die nicht im Rechner sind. Speichern?</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TURLForm</name>
    <message>
        <source>Ombrel connectivity kit</source>
        <translation>Ombrel-Verbindungsprogramm</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot;&gt;Kestrix on the web&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;Kestrix im Web&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Free software: &lt;a href=&quot;%1&quot;&gt;GNU GPL version 3 or later&lt;/a&gt;</source>
        <translation>Freie Software: &lt;a href=&quot;%1&quot;&gt;GNU GPL Version 3 oder neuer&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Licence: GNU GPL version 3 or later</source>
        <translation>Lizenz: GNU GPL Version 3 oder neuer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Connectivity kit for T1 and T2 graphing calculators</source>
        <translation>Verbindungsprogramm für die Grafikrechner T1 und T2</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TreeNodes</name>
    <message>
        <source>folder</source>
        <translation>Ordner</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Kestrix links a T1 or T2 graphing calculator to this PC over a serial cable.</source>
        <translation>Kestrix verbindet einen Grafikrechner T1 oder T2 über ein serielles Kabel mit diesem PC.</translation>
    </message>
    <message>
        <source>Object files (.qv) to send to the calculator.</source>
        <translation>Objektdateien (.qv), die an den Rechner gesendet werden.</translation>
    </message>
</context>
</TS>

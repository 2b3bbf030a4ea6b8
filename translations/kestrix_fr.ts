<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>DeleteQuestion</name>
    <message>
        <source>the folder %1 and everything in it</source>
        <translation>le dossier %1 et tout son contenu</translation>
    </message>
    <message>
        <source>the empty folder %1</source>
        <translation>le dossier vide %1</translation>
    </message>
    <message>
        <source>the folder %1 and its 1 entry</source>
        <translation>le dossier %1 et son unique entrée</translation>
    </message>
    <message>
        <source>the folder %1 and its %2 entries</source>
        <translation>le dossier %1 et ses %2 entrées</translation>
    </message>
    <message>
        <source>%1 (a folder, with everything in it)</source>
        <translation>%1 (un dossier, avec tout son contenu)</translation>
    </message>
    <message>
        <source>%1 (an empty folder)</source>
        <translation>%1 (un dossier vide)</translation>
    </message>
    <message>
        <source>%1 (a folder with 1 entry)</source>
        <translation>%1 (un dossier avec 1 entrée)</translation>
    </message>
    <message>
        <source>%1 (a folder with %2 entries)</source>
        <translation>%1 (un dossier avec %2 entrées)</translation>
    </message>
    <message>
        <source>Delete %1?</source>
        <translation>Supprimer %1 ?</translation>
    </message>
    <message>
        <source>Delete %1 items: %2?</source>
        <translation>Supprimer %1 éléments : %2 ?</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 et %2 autres</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>Do &amp;not ask again</source>
        <translation>Ne plus &amp;demander</translation>
    </message>
</context>
<context>
    <name>QMenu</name>
    <message>
        <source>Receive C&amp;heck</source>
        <translation>C&amp;ontrôle de réception</translation>
    </message>
    <message>
        <source>&amp;CRC-16 (C), else Sum</source>
        <translation>&amp;CRC-16 (C), sinon somme</translation>
    </message>
    <message>
        <source>&amp;8-bit Sum (every calculator)</source>
        <translation>Somme &amp;8 bits (toute calculatrice)</translation>
    </message>
    <message>
        <source>CRC-16/&amp;Kermit (D), else Sum</source>
        <translation>CRC-16/&amp;Kermit (D), sinon somme</translation>
    </message>
    <message>
        <source>Verify Sum-&amp;Mode Copies</source>
        <translation>Vérifier les copies en &amp;mode somme</translation>
    </message>
    <message>
        <source>Fetch back every variable put in the 8-bit sum mode and compare it with the file; after a get in the sum that needed blocks again, fetch the object once more and compare</source>
        <translation>Relire chaque variable envoyée en mode somme 8 bits et la comparer au fichier ; après une réception en mode somme qui a dû redemander des blocs, récupérer l&apos;objet une seconde fois et comparer</translation>
    </message>
</context>
<context>
    <name>TFQVDir</name>
    <message>
        <source>Calculator backup %1</source>
        <translation>Sauvegarde de la calculatrice %1</translation>
    </message>
</context>
<context>
    <name>TStatusWords</name>
    <message>
        <source>Opening %1</source>
        <translation>Ouverture de %1</translation>
    </message>
    <message>
        <source>Connected on %1</source>
        <translation>Connecté sur %1</translation>
    </message>
    <message>
        <source>No device detected. Check the cable connections and the calculator.</source>
        <translation>Aucun appareil détecté. Vérifiez les branchements du câble et la calculatrice.</translation>
    </message>
    <message>
        <source>No answer from the calculator: trying again</source>
        <translation>Pas de réponse de la calculatrice : nouvel essai</translation>
    </message>
    <message>
        <source>Listing %1</source>
        <translation>Lecture de %1</translation>
    </message>
    <message>
        <source>Counting the entries of %1</source>
        <translation>Comptage des entrées de %1</translation>
    </message>
    <message>
        <source>Copying %1</source>
        <translation>Copie de %1</translation>
    </message>
    <message>
        <source>Copying %1 again to compare</source>
        <translation>Nouvelle copie de %1 pour comparaison</translation>
    </message>
    <message>
        <source>Sending %1</source>
        <translation>Envoi de %1</translation>
    </message>
    <message>
        <source>Sending %1 again</source>
        <translation>Nouvel envoi de %1</translation>
    </message>
    <message>
        <source>Checking %1 on the calculator</source>
        <translation>Vérification de %1 sur la calculatrice</translation>
    </message>
    <message>
        <source>Receiving %1</source>
        <translation>Réception de %1</translation>
    </message>
    <message>
        <source>Waiting for the calculator&apos;s screen</source>
        <translation>En attente de l&apos;écran de la calculatrice</translation>
    </message>
    <message>
        <source>Cannot identify the calculator: %1</source>
        <translation>Impossible d&apos;identifier la calculatrice : %1</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::CoreTexts</name>
    <message>
        <source>No device connected. Check you are in Xmodem server (RShift RightArrow)</source>
        <translation>Aucun appareil connecté. Vérifiez que le serveur Xmodem est lancé (RShift RightArrow)</translation>
    </message>
    <message>
        <source>No device detected. Check the cable connections and the calculator.</source>
        <translation>Aucun appareil détecté. Vérifiez les branchements du câble et la calculatrice.</translation>
    </message>
    <message>
        <source>Connection error.
Please check your connections.</source>
        <translation>Erreur de connexion.
Veuillez vérifier les branchements.</translation>
    </message>
    <message>
        <source>Decompile Error</source>
        <translation>Erreur de décompilation</translation>
    </message>
    <message>
        <source>Cannot decompile this file.
Length has been left with padding.
File may still be ok.</source>
        <translation>Impossible de décompiler ce fichier.
La longueur inclut encore le remplissage.
Le fichier peut malgré tout être correct.</translation>
    </message>
    <message>
        <source>skipped, a symbolic link to a folder is not followed</source>
        <translation>ignoré, un lien symbolique vers un dossier n&apos;est pas suivi</translation>
    </message>
    <message>
        <source>skipped, a variable of that name exists on the calculator</source>
        <translation>ignoré, une variable de ce nom existe sur la calculatrice</translation>
    </message>
    <message>
        <source>this listing may be incomplete</source>
        <translation>cette liste est peut-être incomplète</translation>
    </message>
    <message>
        <source>Connecting ...</source>
        <translation>Connexion en cours…</translation>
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
        <translation>Sur la QV-T1 :

1.  Tapez &apos; ALPHA  X   (ou tout autre nom)
2.  Appuyez sur : Left-Shift   I/O   NXT   XRECV
3.  La commande de réception devrait démarrer.
4.  Cliquez sur OK ci-dessous.

C&apos;est plus rapide si vous cliquez sur OK puis lancez XRECV,
mais ce message disparaît dès que vous cliquez
sur OK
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
        <translation>Sur la QV-T1 :

1.  Le serveur devrait maintenant être dans la variable &apos;X&apos;
     (ou sous le nom que vous avez utilisé)
2.  Appuyez sur VAR  puis  X pour placer la bibliothèque sur la
     pile
3.  Tapez 0 (ou 1)  STO  pour la stocker dans le port 0 (ou 1)
4.  Éteignez puis rallumez la QV-T1
5.  Appuyez sur :  Right-Shift   LIBRARY
6.  Le menu XSRVR contient le
     serveur XModem
</translation>
    </message>
    <message>
        <source>Setup Calculator Screen, then

On the QV-T1S:
   Press ON plus 1

On the QV-T2
   Press ON plus up-arrow
</source>
        <translation>Préparez l&apos;écran de la calculatrice, puis

Sur la QV-T1S :
   Appuyez sur ON et 1

Sur la QV-T2 :
   Appuyez sur ON et flèche vers le haut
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
        <translation>Sur la calculatrice :

1.  Tapez  &apos;  ALPHA  X  (ou tout autre nom)
2.  Appuyez sur (QV-T1) : Left-Shift   I/O   NXT   XRECV
     Appuyez sur (QV-T2) : XRECV
3.  La commande de réception devrait démarrer.
4.  Cliquez sur OK ci-dessous.

C&apos;est plus rapide si vous cliquez sur OK puis lancez XRECV,
mais ce message disparaît dès que vous cliquez
sur OK
</translation>
    </message>
    <message>
        <source>On the calculator:

1.  The file should now be in the &apos;X&apos; variable 
     (or name that you used)
</source>
        <translation>Sur la calculatrice :

1.  Le fichier devrait maintenant être dans la variable &apos;X&apos;
     (ou sous le nom que vous avez utilisé)
</translation>
    </message>
    <message>
        <source>On the Calculator:

1.  Type &apos; and the name of the item to send
2.  Press: XSEND
3.  The send command should start.
4.  Press OK below.
</source>
        <translation>Sur la calculatrice :

1.  Tapez &apos; et le nom de l&apos;objet à envoyer
2.  Appuyez sur : XSEND
3.  La commande d&apos;envoi devrait démarrer.
4.  Cliquez sur OK ci-dessous.
</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>en attente</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>connexion</translation>
    </message>
    <message>
        <source>working</source>
        <translation>en cours</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>échec</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>annulé</translation>
    </message>
    <message>
        <source>system binary</source>
        <translation>binaire système</translation>
    </message>
    <message>
        <source>real number</source>
        <translation>nombre réel</translation>
    </message>
    <message>
        <source>long real</source>
        <translation>réel long</translation>
    </message>
    <message>
        <source>complex number</source>
        <translation>nombre complexe</translation>
    </message>
    <message>
        <source>long complex</source>
        <translation>complexe long</translation>
    </message>
    <message>
        <source>character</source>
        <translation>caractère</translation>
    </message>
    <message>
        <source>array</source>
        <translation>tableau</translation>
    </message>
    <message>
        <source>linked array</source>
        <translation>tableau lié</translation>
    </message>
    <message>
        <source>string</source>
        <translation>chaîne</translation>
    </message>
    <message>
        <source>binary integer</source>
        <translation>entier binaire</translation>
    </message>
    <message>
        <source>list</source>
        <translation>liste</translation>
    </message>
    <message>
        <source>directory</source>
        <translation>répertoire</translation>
    </message>
    <message>
        <source>algebraic</source>
        <translation>expression algébrique</translation>
    </message>
    <message>
        <source>unit</source>
        <translation>unité</translation>
    </message>
    <message>
        <source>tagged</source>
        <translation>objet étiqueté</translation>
    </message>
    <message>
        <source>graphic</source>
        <translation>graphique</translation>
    </message>
    <message>
        <source>library</source>
        <translation>bibliothèque</translation>
    </message>
    <message>
        <source>backup</source>
        <translation>sauvegarde</translation>
    </message>
    <message>
        <source>library data</source>
        <translation>données de bibliothèque</translation>
    </message>
    <message>
        <source>extended pointer</source>
        <translation>pointeur étendu</translation>
    </message>
    <message>
        <source>extended 1</source>
        <translation>étendu 1</translation>
    </message>
    <message>
        <source>extended 2</source>
        <translation>étendu 2</translation>
    </message>
    <message>
        <source>extended 3</source>
        <translation>étendu 3</translation>
    </message>
    <message>
        <source>program</source>
        <translation>programme</translation>
    </message>
    <message>
        <source>code</source>
        <translation>code</translation>
    </message>
    <message>
        <source>global name</source>
        <translation>nom global</translation>
    </message>
    <message>
        <source>local name</source>
        <translation>nom local</translation>
    </message>
    <message>
        <source>library name</source>
        <translation>nom de bibliothèque</translation>
    </message>
    <message>
        <source>end marker</source>
        <translation>marqueur de fin</translation>
    </message>
    <message>
        <source>integer</source>
        <translation>entier</translation>
    </message>
    <message>
        <source>matrix</source>
        <translation>matrice</translation>
    </message>
    <message>
        <source>flash pointer</source>
        <translation>pointeur flash</translation>
    </message>
    <message>
        <source>aplet</source>
        <translation>aplet</translation>
    </message>
    <message>
        <source>minifont</source>
        <translation>mini-police</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
    <message>
        <source>The connectivity kit is unable to open the communication com :%1</source>
        <translation>Le kit de connexion ne peut pas ouvrir le port de communication : %1</translation>
    </message>
    <message>
        <source>%1: the calculator did not answer (is its XModem server running?)</source>
        <translation>%1 : la calculatrice n&apos;a pas répondu (son serveur XModem est-il lancé ?)</translation>
    </message>
    <message>
        <source>The speed &apos;%1&apos; is not a number.</source>
        <translation>La vitesse « %1 » n&apos;est pas un nombre.</translation>
    </message>
    <message>
        <source>The speed &apos;%1&apos; is not valid.</source>
        <translation>La vitesse « %1 » n&apos;est pas valable.</translation>
    </message>
    <message>
        <source>Command too long (%1 bytes)</source>
        <translation>Commande trop longue (%1 octets)</translation>
    </message>
    <message>
        <source>Unable to open file %1 %2</source>
        <translation>Impossible d&apos;ouvrir le fichier %1 %2</translation>
    </message>
    <message>
        <source>Cannot write to file %1 %2</source>
        <translation>Impossible d&apos;écrire dans le fichier %1 %2</translation>
    </message>
    <message>
        <source>Cannot read from file %1</source>
        <translation>Impossible de lire le fichier %1</translation>
    </message>
    <message>
        <source>The copy was cut short: %1 of %2 bytes arrived</source>
        <translation>La copie s&apos;est interrompue : %1 octets sur %2 sont arrivés</translation>
    </message>
    <message>
        <source>The calculator kept sending past the end of the object (%1 bytes, at most %2 expected); the copy was cancelled</source>
        <translation>La calculatrice a continué d&apos;envoyer au-delà de la fin de l&apos;objet (%1 octets, %2 au plus attendus) ; la copie a été annulée</translation>
    </message>
    <message>
        <source>The text is too long for one string on the calculator: %1 characters</source>
        <translation>Le texte est trop long pour une seule chaîne sur la calculatrice : %1 caractères</translation>
    </message>
    <message>
        <source>The name &apos;%1&apos; is not valid UTF-8 text.</source>
        <translation>Le nom « %1 » n&apos;est pas un texte UTF-8 valable.</translation>
    </message>
    <message>
        <source>The name &apos;%1&apos; holds the character %2, which the calculator&apos;s character set does not have.</source>
        <translation>Le nom « %1 » contient le caractère %2, que le jeu de caractères de la calculatrice ne connaît pas.</translation>
    </message>
    <message>
        <source>The name %1 is too long for a file name on this computer (%2 bytes, at most %3); rename it on the calculator first.</source>
        <translation>Le nom %1 est trop long pour un nom de fichier sur cet ordinateur (%2 octets, %3 au plus) ; renommez-le d&apos;abord sur la calculatrice.</translation>
    </message>
    <message>
        <source>Cannot rename &apos;%1&apos; to &apos;%2&apos;: %3</source>
        <translation>Impossible de renommer « %1 » en « %2 » : %3</translation>
    </message>
    <message>
        <source>Cannot create directory &apos;%1&apos;: %2</source>
        <translation>Impossible de créer le répertoire « %1 » : %2</translation>
    </message>
    <message>
        <source>The temporary folder path is too long: %1</source>
        <translation>Le chemin du dossier temporaire est trop long : %1</translation>
    </message>
    <message>
        <source>skipped, the calculator cannot change into it (%1)</source>
        <translation>ignoré, la calculatrice ne peut pas y entrer (%1)</translation>
    </message>
    <message>
        <source>skipped, deeper than %1 levels</source>
        <translation>ignoré, plus de %1 niveaux de profondeur</translation>
    </message>
    <message>
        <source>skipped: %1</source>
        <translation>ignoré : %1</translation>
    </message>
    <message>
        <source>this listing is incomplete (%1 of %2 entries shown)</source>
        <translation>cette liste est incomplète (%1 entrées affichées sur %2)</translation>
    </message>
    <message>
        <source>%1: not sent: %2</source>
        <translation>%1 : non envoyé : %2</translation>
    </message>
    <message>
        <source>%1 not sent: %2</source>
        <translation>%1 non envoyé : %2</translation>
    </message>
    <message>
        <source>Copying %1</source>
        <translation>Copie de %1</translation>
    </message>
    <message>
        <source>Error (%1)</source>
        <translation>Erreur (%1)</translation>
    </message>
    <message>
        <source>%1/%2 bytes
(%3%)
%4 byte/s</source>
        <translation>%1/%2 octets
(%3 %)
%4 octets/s</translation>
    </message>
    <message>
        <source>%1/%2 Kbytes
(%3%)
%4 Kbyte/s</source>
        <translation>%1/%2 Ko
(%3 %)
%4 Ko/s</translation>
    </message>
    <message>
        <source>%1 sent at %2 Kbyte/s</source>
        <translation>%1 envoyé à %2 Ko/s</translation>
    </message>
    <message>
        <source>%1 Received at %2 Kbyte/s</source>
        <translation>%1 reçu à %2 Ko/s</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Erreur de connexion</translation>
    </message>
    <message>
        <source>Capturing Screen</source>
        <translation>Capture de l&apos;écran</translation>
    </message>
    <message>
        <source>No screen arrived within %1 s: check the cable and that the calculator&apos;s I/O speed is %2 baud, then capture again and press the calculator&apos;s screen-send keys (ON plus 1 on the QV-T1S, ON plus up-arrow on the QV-T2) just after OK</source>
        <translation>Aucun écran n&apos;est arrivé en %1 s : vérifiez le câble et que la vitesse d&apos;E/S de la calculatrice est de %2 bauds, puis relancez la capture et appuyez sur les touches d&apos;envoi d&apos;écran de la calculatrice (ON puis 1 sur la QV-T1S, ON puis flèche haut sur la QV-T2) juste après OK</translation>
    </message>
    <message>
        <source>The port %1 opened, but no calculator answered on it. Start the XModem server on the calculator (its XSRVR menu), check that the calculator&apos;s I/O speed is %2 baud, and connect again.</source>
        <translation>Le port %1 s&apos;est ouvert, mais aucune calculatrice n&apos;y a répondu. Lancez le serveur XModem sur la calculatrice (son menu XSRVR), vérifiez que sa vitesse d&apos;E/S est de %2 bauds, puis connectez-vous à nouveau.</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::NameConflicts</name>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 existe déjà. Le remplacer ?</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Remplacer</translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation>&amp;Ignorer</translation>
    </message>
    <message>
        <source>Replace &amp;All</source>
        <translation>Remplacer &amp;tout</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::Settings</name>
    <message>
        <source>The settings could not be written to %1</source>
        <translation>Les réglages n&apos;ont pas pu être écrits dans %1</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TExchangeGuard</name>
    <message>
        <source>Kestrix is still talking to the calculator; try again when it is done.</source>
        <translation>Kestrix communique encore avec la calculatrice ; réessayez quand il aura fini.</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFCapture</name>
    <message>
        <source>Screen capture</source>
        <translation>Capture d&apos;écran</translation>
    </message>
    <message>
        <source>Calculator Screen Image</source>
        <translation>Image de l&apos;écran de la calculatrice</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>&amp;Enregistrer sous...</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>Save Screen As</source>
        <translation>Enregistrer l&apos;écran sous</translation>
    </message>
    <message>
        <source>PNG Images (*.png)</source>
        <translation>Images PNG (*.png)</translation>
    </message>
    <message>
        <source>Cannot save the picture to
%1</source>
        <translation>Impossible d&apos;enregistrer l&apos;image dans
%1</translation>
    </message>
    <message>
        <source>Calculator screen</source>
        <translation>Écran de la calculatrice</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFCmStatus</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFDownLd</name>
    <message>
        <source>Set the Calculator</source>
        <translation>Préparer la calculatrice</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>Instructions</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFProperty</name>
    <message>
        <source>%1 B</source>
        <translation>%1 o</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 Ko</translation>
    </message>
    <message>
        <source>%1min : %2s</source>
        <translation>%1 min : %2 s</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>Estimated download time</source>
        <translation>Durée estimée du transfert</translation>
    </message>
    <message>
        <source>File name(s)</source>
        <translation>Nom(s) de fichier</translation>
    </message>
    <message>
        <source>Total File size</source>
        <translation>Taille totale</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnue</translation>
    </message>
    <message>
        <source>File names</source>
        <translation>Noms de fichier</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFQVDir</name>
    <message>
        <source>These files cannot be read and are left out:
%1</source>
        <translation>Ces fichiers sont illisibles et sont laissés de côté :
%1</translation>
    </message>
    <message>
        <source>the calculator&apos;s directory %1</source>
        <translation>le répertoire %1 de la calculatrice</translation>
    </message>
    <message>
        <source>the calculator, after searching every port for it</source>
        <translation>la calculatrice, après l&apos;avoir cherchée sur tous les ports</translation>
    </message>
    <message>
        <source>the calculator, after you have chosen its port and connected</source>
        <translation>la calculatrice, une fois son port choisi et la connexion établie</translation>
    </message>
    <message>
        <source>the calculator, after connecting on %1</source>
        <translation>la calculatrice, après la connexion sur %1</translation>
    </message>
    <message>
        <source>Send 1 file to %1?

%2</source>
        <translation>Envoyer 1 fichier à %1 ?

%2</translation>
    </message>
    <message>
        <source>Send %3 files to %1?

%2</source>
        <translation>Envoyer %3 fichiers à %1 ?

%2</translation>
    </message>
    <message>
        <source>Kestrix is not connected, so the files were not sent. Connect to the calculator and paste or drop them.</source>
        <translation>Kestrix n&apos;est pas connecté, les fichiers n&apos;ont donc pas été envoyés. Connectez-vous à la calculatrice, puis collez-les ou déposez-les.</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barre d&apos;outils</translation>
    </message>
    <message>
        <source>  Connect using:</source>
        <translation>  Connexion par :</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Please wait while connecting</source>
        <translation>Veuillez patienter pendant la connexion</translation>
    </message>
    <message>
        <source>Select a communications port</source>
        <translation>Choisir un port de communication</translation>
    </message>
    <message>
        <source>Show log window</source>
        <translation>Afficher la fenêtre du journal</translation>
    </message>
    <message>
        <source>Calculator directory structure</source>
        <translation>Arborescence de la calculatrice</translation>
    </message>
    <message>
        <source>Calculator files, right click for properties or menu</source>
        <translation>Fichiers de la calculatrice, clic droit pour les propriétés ou le menu</translation>
    </message>
    <message>
        <source>Last command</source>
        <translation>Dernière commande</translation>
    </message>
    <message>
        <source>QV Xmodem Connectivity Kit</source>
        <translation>Kit de connexion QV Xmodem</translation>
    </message>
    <message>
        <source>Kestrix, %1</source>
        <translation>Kestrix, %1</translation>
    </message>
    <message>
        <source>Name of the variable:</source>
        <translation>Nom de la variable :</translation>
    </message>
    <message>
        <source>Choose the port of the calculator&apos;s cable, or Auto, before you connect.</source>
        <translation>Choisissez le port du câble de la calculatrice, ou Auto, avant de vous connecter.</translation>
    </message>
    <message>
        <source>The port %1 is not there now. Plug in the calculator&apos;s cable, or choose another port.</source>
        <translation>Le port %1 n&apos;est pas présent. Branchez le câble de la calculatrice ou choisissez un autre port.</translation>
    </message>
    <message>
        <source>Connect failed: %1</source>
        <translation>Échec de la connexion : %1</translation>
    </message>
    <message>
        <source>Connect failed.</source>
        <translation>Échec de la connexion.</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Dis&amp;connect</source>
        <translation>&amp;Déconnexion</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Connexion</translation>
    </message>
    <message>
        <source>QV Files (*.qv)|*.QV|All Files (*.*)|*.*</source>
        <translation>Fichiers QV (*.qv)|*.QV|Tous les fichiers (*.*)|*.*</translation>
    </message>
    <message>
        <source>Listing %1…</source>
        <translation>Lecture de %1…</translation>
    </message>
    <message>
        <source>Free Mem: %1</source>
        <translation>Mém. libre : %1</translation>
    </message>
    <message>
        <source>Kestrix</source>
        <translation>Kestrix</translation>
    </message>
    <message>
        <source>%1 is a text file. Compile it on the calculator into the variable %2, or store it there as a string?</source>
        <translation>%1 est un fichier texte. Faut-il le compiler sur la calculatrice dans la variable %2, ou l&apos;y stocker comme chaîne ?</translation>
    </message>
    <message>
        <source>Compile as a program</source>
        <translation>Compiler en programme</translation>
    </message>
    <message>
        <source>Store as a string</source>
        <translation>Stocker comme chaîne</translation>
    </message>
    <message>
        <source>Not connected: connect to edit %1</source>
        <translation>Non connecté : connectez-vous pour modifier %1</translation>
    </message>
    <message>
        <source>Fetching the text of %1…</source>
        <translation>Récupération du texte de %1…</translation>
    </message>
    <message>
        <source>Cannot edit %1 as text: %2</source>
        <translation>Impossible de modifier %1 comme texte : %2</translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>Non enregistré : %1</translation>
    </message>
    <message>
        <source>Not sent: %1</source>
        <translation>Non envoyé : %1</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>Save to Calculator</source>
        <translation>Enregistrer dans la calculatrice</translation>
    </message>
    <message>
        <source>Compiling %1…</source>
        <translation>Compilation de %1…</translation>
    </message>
    <message>
        <source>Not connected: connect to save %1</source>
        <translation>Non connecté : connectez-vous pour enregistrer %1</translation>
    </message>
    <message>
        <source>Not saved: %1. The text is kept here.</source>
        <translation>Non enregistré : %1. Le texte est conservé ici.</translation>
    </message>
    <message>
        <source>The calculator cannot compile the text: %1</source>
        <translation>La calculatrice ne peut pas compiler le texte : %1</translation>
    </message>
    <message>
        <source>Not saved: %1 exists and stays as it is.</source>
        <translation>Non enregistré : %1 existe et reste tel quel.</translation>
    </message>
    <message>
        <source>Stored %1/%2 from text</source>
        <translation>%1/%2 stocké depuis le texte</translation>
    </message>
    <message>
        <source>%1 not sent: %2</source>
        <translation>%1 non envoyé : %2</translation>
    </message>
    <message>
        <source>%1: the calculator cannot compile it: %2</source>
        <translation>%1 : la calculatrice ne peut pas le compiler : %2</translation>
    </message>
    <message>
        <source>%1 not compiled: %2</source>
        <translation>%1 non compilé : %2</translation>
    </message>
    <message>
        <source>Storing %1…</source>
        <translation>Stockage de %1…</translation>
    </message>
    <message>
        <source>%1 not stored: %2</source>
        <translation>%1 non stocké : %2</translation>
    </message>
    <message>
        <source>Cannot create a temporary folder: %1</source>
        <translation>Impossible de créer un dossier temporaire : %1</translation>
    </message>
    <message>
        <source>Cannot create the temporary folder %1</source>
        <translation>Impossible de créer le dossier temporaire %1</translation>
    </message>
    <message>
        <source>Copy of %1</source>
        <translation>Copie de %1</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Reçu :</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 et %2 autres</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Envoyé :</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 entrées</translation>
    </message>
    <message>
        <source>Deleting %1…</source>
        <translation>Suppression de %1…</translation>
    </message>
    <message>
        <source>HOME (QV-%1)</source>
        <translation>HOME (QV-%1)</translation>
    </message>
    <message>
        <source>the transfer did not complete</source>
        <translation>le transfert ne s&apos;est pas achevé</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 octet</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>%1 %2 (%3)</source>
        <translation>%1 %2 (%3)</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 en échec : %2</translation>
    </message>
    <message>
        <source>%1 cancelled; the connection was closed. Press Connect to resume.</source>
        <translation>%1 annulé ; la connexion a été fermée. Cliquez sur Connexion pour reprendre.</translation>
    </message>
    <message>
        <source>%1 cancelled.</source>
        <translation>%1 annulé.</translation>
    </message>
    <message>
        <source>Download of %1</source>
        <translation>Envoi de %1</translation>
    </message>
    <message>
        <source>Cannot read the XModem server library %1</source>
        <translation>Impossible de lire la bibliothèque du serveur XModem %1</translation>
    </message>
    <message>
        <source>%1 holds the calculator&apos;s XModem server program, which does not come with Kestrix. Copy it from the calculator&apos;s software into %2 and try again.</source>
        <translation>%1 contient le programme serveur XModem de la calculatrice, qui n&apos;est pas fourni avec Kestrix. Copiez-le depuis le logiciel de la calculatrice dans %2 et réessayez.</translation>
    </message>
    <message>
        <source>Download File to Calculator</source>
        <translation>Envoyer un fichier à la calculatrice</translation>
    </message>
    <message>
        <source>Upload File to PC</source>
        <translation>Recevoir un fichier sur le PC</translation>
    </message>
    <message>
        <source>Upload of %1</source>
        <translation>Réception de %1</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>Capture d&apos;écran</translation>
    </message>
    <message>
        <source>Screen captured</source>
        <translation>Écran capturé</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Renommer</translation>
    </message>
    <message>
        <source>Pr&amp;operties</source>
        <translation>&amp;Propriétés</translation>
    </message>
    <message>
        <source>&amp;Put Project (Auto-XSERV)</source>
        <translation>Déposer le pro&amp;jet (Auto-XSERV)</translation>
    </message>
    <message>
        <source>Download Ser&amp;ver (Manual-XRECV)</source>
        <translation>Envoyer le ser&amp;veur (Manuel-XRECV)</translation>
    </message>
    <message>
        <source>Download Pro&amp;ject (Manual-XRECV)</source>
        <translation>Envoyer le proje&amp;t (Manuel-XRECV)</translation>
    </message>
    <message>
        <source>Download &amp;File (Manual-XRECV)</source>
        <translation>Envoyer un f&amp;ichier (Manuel-XRECV)</translation>
    </message>
    <message>
        <source>&amp;Upload File (Manual-XSEND)</source>
        <translation>Recevoir un fic&amp;hier (Manuel-XSEND)</translation>
    </message>
    <message>
        <source>Capture Calculator &amp;Screen</source>
        <translation>C&amp;apturer l&apos;écran de la calculatrice</translation>
    </message>
    <message>
        <source>&amp;New Program…</source>
        <translation>&amp;Nouveau programme…</translation>
    </message>
    <message>
        <source>Send to &amp;All Calculators…</source>
        <translation>Envoyer à to&amp;utes les calculatrices…</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>Copy as &amp;Text</source>
        <translation>Copier comme &amp;texte</translation>
    </message>
    <message>
        <source>Copy Pict&amp;ure</source>
        <translation>Copier l&apos;&amp;image</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>C&amp;oller</translation>
    </message>
    <message>
        <source>Edit as Te&amp;xt…</source>
        <translation>&amp;Modifier comme texte…</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Tout &amp;sélectionner</translation>
    </message>
    <message>
        <source>&amp;Invert Selection</source>
        <translation>In&amp;verser la sélection</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Barre d&apos;outils</translation>
    </message>
    <message>
        <source>Status &amp;Bar</source>
        <translation>Barre d&apos;é&amp;tat</translation>
    </message>
    <message>
        <source>Lar&amp;ge Icons</source>
        <translation>&amp;Grandes icônes</translation>
    </message>
    <message>
        <source>S&amp;mall Icons</source>
        <translation>&amp;Petites icônes</translation>
    </message>
    <message>
        <source>&amp;List</source>
        <translation>&amp;Liste</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>&amp;Détails</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Aperçu</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>A&amp;ctualiser</translation>
    </message>
    <message>
        <source>L&amp;og</source>
        <translation>&amp;Journal</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;ide</translation>
    </message>
    <message>
        <source>&amp;Contents and Index</source>
        <translation>&amp;Sommaire et index</translation>
    </message>
    <message>
        <source>Communications &amp;Topic</source>
        <translation>Rubrique &amp;communications</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>Re&amp;fresh</source>
        <translation>&amp;Actualiser</translation>
    </message>
    <message>
        <source>Send project file using XModem Server</source>
        <translation>Envoyer le fichier de projet par le serveur XModem</translation>
    </message>
    <message>
        <source>directory</source>
        <translation>répertoire</translation>
    </message>
    <message>
        <source>variable</source>
        <translation>variable</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(vide)</translation>
    </message>
    <message>
        <source>%1: %2, %3</source>
        <translation>%1 : %2, %3</translation>
    </message>
    <message>
        <source> (damaged)</source>
        <translation> (endommagé)</translation>
    </message>
    <message>
        <source>Fetching…</source>
        <translation>Récupération…</translation>
    </message>
    <message>
        <source>%1 entries selected</source>
        <translation>%1 entrées sélectionnées</translation>
    </message>
    <message>
        <source>Not listed yet: open the directory to list its entries.</source>
        <translation>Pas encore lu : ouvrez le répertoire pour en afficher les entrées.</translation>
    </message>
    <message>
        <source>Not connected: connect to fetch %1</source>
        <translation>Non connecté : connectez-vous pour récupérer %1</translation>
    </message>
    <message>
        <source>Fetching %1…</source>
        <translation>Récupération de %1…</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>annulé</translation>
    </message>
    <message>
        <source>Cannot fetch %1: %2</source>
        <translation>Impossible de récupérer %1 : %2</translation>
    </message>
    <message>
        <source>%1 is no graphic: there is no picture to copy</source>
        <translation>%1 n&apos;est pas un graphique : il n&apos;y a pas d&apos;image à copier</translation>
    </message>
    <message>
        <source>Back Up Calculator</source>
        <translation>Sauvegarder la calculatrice</translation>
    </message>
    <message>
        <source>Restore Calculator</source>
        <translation>Restaurer la calculatrice</translation>
    </message>
    <message>
        <source>Backing Up the Calculator</source>
        <translation>Sauvegarde de la calculatrice</translation>
    </message>
    <message>
        <source>Restoring the Calculator</source>
        <translation>Restauration de la calculatrice</translation>
    </message>
    <message>
        <source>Listing the calculator…</source>
        <translation>Lecture du contenu de la calculatrice…</translation>
    </message>
    <message>
        <source>Backup cancelled; nothing was saved.</source>
        <translation>Sauvegarde annulée ; rien n&apos;a été enregistré.</translation>
    </message>
    <message>
        <source>Restore cancelled; nothing was sent.</source>
        <translation>Restauration annulée ; rien n&apos;a été envoyé.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>et %1 autres</translation>
    </message>
    <message>
        <source>%1 variable on the calculator has the name of a file in the backup and will be replaced:</source>
        <translation>%1 variable de la calculatrice porte le nom d&apos;un fichier de la sauvegarde et sera remplacée :</translation>
    </message>
    <message>
        <source>%1 variables on the calculator have the names of files in the backup and will be replaced:</source>
        <translation>%1 variables de la calculatrice portent le nom de fichiers de la sauvegarde et seront remplacées :</translation>
    </message>
    <message>
        <source>Replace them?</source>
        <translation>Les remplacer ?</translation>
    </message>
    <message>
        <source>Restore not started; nothing on the calculator was replaced.</source>
        <translation>Restauration non lancée ; rien n&apos;a été remplacé sur la calculatrice.</translation>
    </message>
    <message>
        <source>The backup saved %1 file.</source>
        <translation>La sauvegarde a enregistré %1 fichier.</translation>
    </message>
    <message>
        <source>The backup saved %1 files.</source>
        <translation>La sauvegarde a enregistré %1 fichiers.</translation>
    </message>
    <message>
        <source>The restore sent %1 file to the calculator.</source>
        <translation>La restauration a envoyé %1 fichier à la calculatrice.</translation>
    </message>
    <message>
        <source>The restore sent %1 files to the calculator.</source>
        <translation>La restauration a envoyé %1 fichiers à la calculatrice.</translation>
    </message>
    <message>
        <source>Backup cancelled after saving %1 of %2 files.</source>
        <translation>Sauvegarde annulée après l&apos;enregistrement de %1 sur %2 fichiers.</translation>
    </message>
    <message>
        <source>Restore cancelled after sending %1 of %2 files.</source>
        <translation>Restauration annulée après l&apos;envoi de %1 sur %2 fichiers.</translation>
    </message>
    <message>
        <source>Each file saved is complete; the others were not saved.</source>
        <translation>Chaque fichier enregistré est complet ; les autres n&apos;ont pas été enregistrés.</translation>
    </message>
    <message>
        <source>Each variable sent is complete; the others were not sent.</source>
        <translation>Chaque variable envoyée est complète ; les autres n&apos;ont pas été envoyées.</translation>
    </message>
    <message>
        <source>The backup is in %1</source>
        <translation>La sauvegarde se trouve dans %1</translation>
    </message>
    <message>
        <source>Restored from %1</source>
        <translation>Restauré à partir de %1</translation>
    </message>
    <message>
        <source>%1 entry failed:</source>
        <translation>%1 entrée en échec :</translation>
    </message>
    <message>
        <source>%1 entries failed:</source>
        <translation>%1 entrées en échec :</translation>
    </message>
    <message>
        <source>  Speed:</source>
        <translation>  Vitesse :</translation>
    </message>
    <message>
        <source>The line speed in baud; the calculator must use the same</source>
        <translation>La vitesse de ligne en bauds ; la calculatrice doit utiliser la même</translation>
    </message>
    <message>
        <source>Line speed</source>
        <translation>Vitesse de ligne</translation>
    </message>
    <message>
        <source>The line speed in baud</source>
        <translation>La vitesse de ligne en bauds</translation>
    </message>
    <message>
        <source>L&amp;ine Speed</source>
        <translation>Vitesse en &amp;bauds</translation>
    </message>
    <message>
        <source>%1 baud</source>
        <translation>%1 bauds</translation>
    </message>
    <message>
        <source>The line speed %1 baud applies at the next connect; set the calculator to the same speed.</source>
        <translation>La vitesse de %1 bauds s&apos;applique à la prochaine connexion ; réglez la calculatrice sur la même vitesse.</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Barre de menus</translation>
    </message>
    <message>
        <source>Connect using</source>
        <translation>Connexion par</translation>
    </message>
    <message>
        <source>Calculator folders</source>
        <translation>Dossiers de la calculatrice</translation>
    </message>
    <message>
        <source>Calculator files</source>
        <translation>Fichiers de la calculatrice</translation>
    </message>
    <message>
        <source>Folders and files</source>
        <translation>Dossiers et fichiers</translation>
    </message>
    <message>
        <source>Files and preview</source>
        <translation>Fichiers et aperçu</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>Barre d&apos;état</translation>
    </message>
    <message>
        <source>Free memory of the calculator</source>
        <translation>Mémoire libre de la calculatrice</translation>
    </message>
    <message>
        <source>Waiting for the calculator&apos;s screen…</source>
        <translation>En attente de l&apos;écran de la calculatrice…</translation>
    </message>
    <message>
        <source>Sav&amp;e to Folder…</source>
        <translation>&amp;Enregistrer dans un dossier…</translation>
    </message>
    <message>
        <source>&amp;Back Up Calculator…</source>
        <translation>Sauve&amp;garder la calculatrice…</translation>
    </message>
    <message>
        <source>Res&amp;tore Calculator…</source>
        <translation>Restaurer &amp;la calculatrice…</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 fichier</translation>
    </message>
    <message>
        <source>Save to %1 cancelled after %2 of %3 items (%4 saved).</source>
        <translation>Enregistrement dans %1 annulé après %2 sur %3 éléments (soit %4).</translation>
    </message>
    <message>
        <source>Saved %1 to %2; not everything was saved.</source>
        <translation>Enregistré : %1 dans %2 ; tout n&apos;a pas pu être enregistré.</translation>
    </message>
    <message>
        <source>Saved %1 to %2.</source>
        <translation>Enregistré : %1 dans %2.</translation>
    </message>
    <message>
        <source>Save to Folder</source>
        <translation>Enregistrer dans un dossier</translation>
    </message>
    <message>
        <source>Saving to %1…</source>
        <translation>Enregistrement dans %1…</translation>
    </message>
    <message>
        <source>: the connection to the calculator was lost</source>
        <translation> : la connexion à la calculatrice a été perdue</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>impossible d&apos;écrire %1 : %2</translation>
    </message>
    <message>
        <source>%1 %2 (a file of %3)</source>
        <translation>%1 %2 (un fichier de %3)</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFSendAll</name>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>Send to All Calculators</source>
        <translation>Envoyer à toutes les calculatrices</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Famille</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Débit</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Files to send</source>
        <translation>Fichiers à envoyer</translation>
    </message>
    <message>
        <source>Calculator objects (*.qv);;All files (*)</source>
        <translation>Objets de calculatrice (*.qv);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Add the files to send first.</source>
        <translation>Ajoutez d&apos;abord les fichiers à envoyer.</translation>
    </message>
    <message>
        <source>Tick at least one calculator.</source>
        <translation>Cochez au moins une calculatrice.</translation>
    </message>
    <message>
        <source>Cannot read %1.</source>
        <translation>Impossible de lire %1.</translation>
    </message>
    <message>
        <source>%1: not sent: %2.</source>
        <translation>%1 : non envoyé : %2.</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>Envoi…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>%1 B/s</source>
        <translation>%1 o/s</translation>
    </message>
    <message>
        <source>%1 of %2 calculators succeeded (cancelled).</source>
        <translation>%1 sur %2 calculatrices ont réussi (annulé).</translation>
    </message>
    <message>
        <source>%1 of %2 calculators succeeded.</source>
        <translation>%1 sur %2 calculatrices ont réussi.</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Annulation…</translation>
    </message>
    <message>
        <source>&amp;Add Files…</source>
        <translation>&amp;Ajouter des fichiers…</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>Also send files of the &amp;other calculator family</source>
        <translation>Envoyer aussi les fichiers de l&apos;au&amp;tre famille de calculatrices</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Envoyer</translation>
    </message>
    <message>
        <source>PC files</source>
        <translation>Fichiers du PC</translation>
    </message>
    <message>
        <source>Calculator directory</source>
        <translation>Répertoire de la calculatrice</translation>
    </message>
    <message>
        <source>Calculators</source>
        <translation>Calculatrices</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Résultats</translation>
    </message>
    <message>
        <source>Calculator &amp;directory:</source>
        <translation>&amp;Répertoire de la calculatrice :</translation>
    </message>
    <message>
        <source>PC &amp;files:</source>
        <translation>&amp;Fichiers du PC :</translation>
    </message>
    <message>
        <source>&amp;Calculators:</source>
        <translation>&amp;Calculatrices :</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFTreeCopy</name>
    <message>
        <source>Progress of the copy</source>
        <translation>Progression de la copie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stopping after %1…</source>
        <translation>Arrêt après %1…</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Arrêt en cours…</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>Fichier %1 sur %2</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 sur %2 octets</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TFileList</name>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 octet</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>dossier</translation>
    </message>
    <message>
        <source>Size (bytes)</source>
        <translation>Taille (octets)</translation>
    </message>
    <message>
        <source>The size of each entry on the calculator, in bytes</source>
        <translation>La taille de chaque entrée sur la calculatrice, en octets</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::THelpViewer</name>
    <message>
        <source>Kestrix Help</source>
        <translation>Aide de Kestrix</translation>
    </message>
    <message>
        <source>Look for</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Sommaire</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Précédent</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Suivant</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Accueil</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Help is not installed&lt;/h2&gt;&lt;p&gt;The help collection %1 could not be opened.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;L&apos;aide n&apos;est pas installée&lt;/h2&gt;&lt;p&gt;Le recueil d&apos;aide %1 n&apos;a pas pu être ouvert.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h2&gt;No help topic&lt;/h2&gt;&lt;p&gt;There is no help topic number %1.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Aucune rubrique d&apos;aide&lt;/h2&gt;&lt;p&gt;Il n&apos;existe pas de rubrique d&apos;aide numéro %1.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Look for in the index</source>
        <translation>Rechercher dans l&apos;index</translation>
    </message>
    <message>
        <source>Help page</source>
        <translation>Page d&apos;aide</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TLogForm</name>
    <message>
        <source>Log</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>Copy the selected lines, or all lines when none are selected</source>
        <translation>Copier les lignes sélectionnées, ou toutes si aucune ne l&apos;est</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>&amp;Enregistrer sous...</translation>
    </message>
    <message>
        <source>Save the log to a text file</source>
        <translation>Enregistrer le journal dans un fichier texte</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>Save Log As</source>
        <translation>Enregistrer le journal sous</translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation>Fichiers texte (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Cannot save the log to
%1

%2</source>
        <translation>Impossible d&apos;enregistrer le journal dans
%1

%2</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TPortSelector</name>
    <message>
        <source>%1 (not present)</source>
        <translation>%1 (absent)</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TPreviewPane</name>
    <message>
        <source>Value of the selected variable</source>
        <translation>Valeur de la variable sélectionnée</translation>
    </message>
    <message>
        <source>Picture of the selected variable</source>
        <translation>Image de la variable sélectionnée</translation>
    </message>
    <message>
        <source>Fetch</source>
        <translation>Récupérer</translation>
    </message>
    <message>
        <source>Fetch the variable from the calculator and show its value</source>
        <translation>Récupérer la variable sur la calculatrice et afficher sa valeur</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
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
        <translation>Message</translation>
    </message>
    <message>
        <source>Text of the variable</source>
        <translation>Texte de la variable</translation>
    </message>
    <message>
        <source>Characters the keyboard lacks</source>
        <translation>Caractères absents du clavier</translation>
    </message>
    <message>
        <source>Insert %1</source>
        <translation>Insérer %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Save to Calculator</source>
        <translation>&amp;Enregistrer dans la calculatrice</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Enregistrer &amp;sous…</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>New program in %1</source>
        <translation>Nouveau programme dans %1</translation>
    </message>
    <message>
        <source>%1[*] — Kestrix</source>
        <translation>%1[*] — Kestrix</translation>
    </message>
    <message>
        <source>Fetching the text of %1…</source>
        <translation>Récupération du texte de %1…</translation>
    </message>
    <message>
        <source>Saving to the calculator…</source>
        <translation>Enregistrement dans la calculatrice…</translation>
    </message>
    <message>
        <source>Saved to the calculator as %1/%2</source>
        <translation>Enregistré dans la calculatrice sous %1/%2</translation>
    </message>
    <message>
        <source>A save is under way: wait for its end before saving again.</source>
        <translation>Un enregistrement est en cours : attendez sa fin avant d&apos;enregistrer à nouveau.</translation>
    </message>
    <message>
        <source>The new program</source>
        <translation>Le nouveau programme</translation>
    </message>
    <message>
        <source>Kestrix</source>
        <translation>Kestrix</translation>
    </message>
    <message>
        <source>%1 has edits that are not in the calculator. Save them?</source>
        <translation>%1 contient des modifications absentes de la calculatrice. Les enregistrer ?</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Ignorer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TURLForm</name>
    <message>
        <source>Ombrel connectivity kit</source>
        <translation>Kit de connexion Ombrel</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot;&gt;Kestrix on the web&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;Kestrix sur le web&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Free software: &lt;a href=&quot;%1&quot;&gt;GNU GPL version 3 or later&lt;/a&gt;</source>
        <translation>Logiciel libre : &lt;a href=&quot;%1&quot;&gt;GNU GPL version 3 ou ultérieure&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Licence: GNU GPL version 3 or later</source>
        <translation>Licence : GNU GPL version 3 ou ultérieure</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Connectivity kit for T1 and T2 graphing calculators</source>
        <translation>Connexion des calculatrices graphiques T1 et T2</translation>
    </message>
</context>
<context>
    <name>kestrix::gui::TreeNodes</name>
    <message>
        <source>folder</source>
        <translation>dossier</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Kestrix links a T1 or T2 graphing calculator to this PC over a serial cable.</source>
        <translation>Kestrix relie une calculatrice graphique T1 ou T2 à ce PC par un câble série.</translation>
    </message>
    <message>
        <source>Object files (.qv) to send to the calculator.</source>
        <translation>Fichiers objets (.qv) à envoyer à la calculatrice.</translation>
    </message>
</context>
</TS>

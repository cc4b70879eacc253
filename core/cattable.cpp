// Every catalogue text of the program with its built-in English default, in
// set and number order, and the writer of the gencat source made from it.
//
// This file is the only source of the texts: the program's defaults and the
// shipped catalogue XAmberlinGui.cat (built by core/tools/mkgencat) both come
// from it. Keep the table sorted; a test checks it.
//
// Set 1 (interface texts): 4-5 server shutdown warning, 101-105 system
// services, 201-253 configuration keywords and texts, 301-302 About box,
// 701-704 In Tray headings, 901-902 message window, 1801-1805 control panel,
// 1902-1904 error box titles, 3001 question box title. Set 10 (error
// texts): 1003-1048 mail-server interface, 1102-1115 system services,
// 1201-1264 configuration files, 1701-1760 In Tray, 1901-1970 message
// window, 2201-2254 object layer, 2850-2854 control panel.
#include "catalog.h"

// Cat_Find looks texts up in this table by binary search (std::lower_bound on the key set << 32 |
// number). The search finds nothing unless the entries are in ascending set and number order. For
// example, {10, 1002} gets a larger key than {1, 3402} because the set fills the high 32 bits, so
// every set-1 entry must come before every set-10 entry. An entry given only set, number and text
// keeps kind CAT_FORMAT. Cat_Text then accepts a catalogue text only when Cat_SameConversions
// finds that it consumes the same arguments as this default. Changing a default's conversions
// therefore changes what every translation must hold.
const CatalogueEntry gCatalogueTable[] = {
    // --- set 1: mail-server interface (new messages) ---
    {1, 1, "Untitled"},
    {1, 2, "Message text"},
    {1, 3, "Distribution"},

    // --- set 1: mail-server interface (shutdown warning) ---
    {1, 4, "WARNING: Mailserver access will be disabled\nin %d minutes at %s"},
    {1, 5, "OK"},

    // --- set 1: mail-server interface (name check) ---
    {1, 6, "Warning: This name check may take a long time.\nDo you want to continue?"},
    {1, 7, "Yes"},
    {1, 8, "No"},

    // --- set 1: system services (dates) ---
    {1, 101, "%c", CAT_TIMEFORMAT},
    {1, 102, "%d/%m/%y", CAT_TIMEFORMAT},
    {1, 103, "%H:%M", CAT_TIMEFORMAT},
    {1, 104, "%1$d:%2$d"},        // read with sscanf: hours, minutes
    {1, 105, "%1$d/%2$d/%3$d"},   // read with sscanf: day, month, year

    // --- set 1: configuration file keywords ---
    {1, 201, "FolderPos"},
    {1, 202, "TextPos"},
    {1, 203, "DLPos"},
    {1, 204, "UserName"},
    {1, 205, "ServerName"},
    {1, 206, "TextWidth"},
    {1, 207, "AddSelfToDLs"},
    {1, 208, "IntrayPos"},
    {1, 209, "HelpPos"},
    {1, 210, "SendWinPos"},
    {1, 211, "ControlPos"},
    {1, 213, "MessagePos"},
    {1, 217, "TraceLevel"},
    {1, 218, "IntrayLayout"},
    {1, 219, "FolderLayout"},
    {1, 220, "FilingLayout"},
    {1, 221, "OutrayLayout"},
    {1, 222, "IntrayPollInterval"},
    {1, 223, "NewMessageBeep"},
    {1, 224, "HostTraceLevel"},
    {1, 225, "LocalCharSet"},
    {1, 226, "ShowX400MsgHeaders"},
    {1, 227, "LinkedApp"},
    {1, 228, "AutoCheck"},
    {1, 229, "IndentString"},
    {1, 230, "WildCardCharacter"},
    {1, 231, "IntraySort"},
    {1, 232, "OutraySort"},
    {1, 233, "FileCabinetSort"},
    {1, 234, "FolderSort"},
    {1, 235, "LoginPos"},
    {1, 236, "OutrayPos"},
    {1, 237, "IntrayTypeSort"},
    {1, 238, "IntrayTypeDisplay"},
    {1, 239, "IntrayTypeColumns"},
    {1, 240, "ExpandFolders"},
    {1, 241, "NameCheckTimeout"},
    {1, 242, "NewLineCharacter"},
    // auto-forward and auto-reply part windows
    {1, 250, "AUTOFORWARD COMMENTS"},
    {1, 251, "AUTOFORWARD RECIPIENTS"},
    {1, 252, "AUTOREPLY MESSAGE"},
    {1, 253, "(Unknown Type)"},
    // Configure Mail: removing the password
    {1, 255, "This will remove your Amberlin password.\nAre you sure you wish to do this ?"},
    {1, 256, "Yes"},
    {1, 257, "No"},

    // --- set 1: About box ---
    {1, 301, "Amberlin Client"},
    {1, 302, "Amberlin Client\nVersion %s\n\nCopyright (c) Amberlin Software.\nAll rights reserved."},

    // --- set 1: distribution lists (line markers, categories, questions) ---
    {1, 401, "<ERR> "},
    {1, 402, "<ALT> "},
    {1, 403, "      "},
    {1, 404, "TO:    "},
    {1, 405, "FROM:  "},
    {1, 406, "CC:    "},
    {1, 407, "BCC:   "},
    {1, 408, "Distribution List - %s"},
    {1, 409, "The distribution list has %d errors."},
    {1, 410, "OK"},
    {1, 411, "    { Reply Ack Requested }"},
    {1, 412, "    { Read Ack Requested }"},
    {1, 413, "    { Delivery Ack Requested }"},
    {1, 414, "    { Non-delivery Notification Off }"},
    {1, 415, "Changes have been made to this distribution list.\nSave changes before closing?"},
    {1, 416, "Yes"},
    {1, 417, "No"},
    {1, 418, "Cancel Close"},
    {1, 419, "The name in the edit box has not yet been entered.\nDo you still want to close the distribution list ?"},
    {1, 420, "Yes"},
    {1, 421, "Cancel Close"},
    {1, 422, "Changes have been made to Distribution List '%s'.\nThese will not be printed unless you save the list first.\nSave changes before printing?"},
    {1, 423, "Yes"},
    {1, 424, "No"},
    {1, 425, "Cancel Print"},
    {1, 426, "Names offered but longer than the %d characters that a name holds, not shown: %d."},

    // --- set 1: Filing Cabinet and folder windows ---
    {1, 501, "Title"},
    {1, 502, "Creator"},
    {1, 503, "Type"},
    {1, 504, "Created"},
    {1, 505, "Folder - %s"},
    {1, 506, "Filing Cabinet"},

    // --- set 1: login window title (user name, server name) ---
    // --- set 1: In Tray window headings ---
    {1, 701, "Title"},
    {1, 702, "Sender"},
    {1, 703, "Type"},
    {1, 704, "Received"},

    {1, 801, "Amberlin user '%s' on server '%s'"},

    // --- set 1: message window ---
    {1, 901, "Message - %s"},
    {1, 902, "Item %d - %s (%s)\n\n"},

    // --- set 1: send window ---
    {1, 1001, "Send Message"},
    {1, 1002, "Reply"},
    {1, 1003, "Forward"},
    {1, 1004, "Send Held Message"},
    {1, 1005, "The name in the edit box has not yet been entered\nDo you still want to close the message ?"},
    {1, 1006, "Yes"},
    {1, 1007, "Cancel Close"},

    // --- set 1: text windows ---
    {1, 1101, "Text - %s"},
    {1, 1102, "File %s already exists.\nOverwrite it ?"},
    {1, 1103, "Yes"},
    {1, 1104, "No"},
    {1, 1105, "Save Text To File"},
    {1, 1106, "Selected Destination File"},
    {1, 1107, "Changes have been made to the text.\nSave changes before closing?"},
    {1, 1108, "Cancel Print"},
    {1, 1109, "Merge File"},
    {1, 1110, "Selected file to merge"},
    {1, 1111, "Save To File"},
    {1, 1112, "Merge File"},
    {1, 1113, "Changes have been made to text item '%s'.\nThese will not be printed unless you save it first.\nSave changes before printing?"},
    {1, 1114, "Cancel Close"},

    // --- set 1: cancelling a deferred message ---
    {1, 1201, "The deferred message '%s'\nwill be cancelled. Continue?"},
    {1, 1202, "Yes"},
    {1, 1203, "No"},

    // --- set 1: printing an item open in a linked application ---
    {1, 1204, "Item %s is being edited by a linked application.\nPrinting it will not show any modifications you have made.\nDo you want to continue printing it ?"},
    {1, 1205, "Print"},
    {1, 1206, "Cancel"},

    // --- set 1: list-line layout (flag words, Out Tray and Pending list states) ---
    {1, 1303, "{"},
    {1, 1304, ", "},
    {1, 1305, "Urg"},
    {1, 1306, "Urg   "},
    {1, 1307, "Imp"},
    {1, 1308, "Imp   "},
    {1, 1309, "New"},
    {1, 1310, "To"},
    {1, 1311, "Rep"},
    {1, 1312, "Conf"},
    {1, 1313, "Conf"},
    {1, 1314, "Pri"},
    {1, 1315, "Pri "},
    {1, 1316, "Pers"},
    {1, 1317, "Pers"},
    {1, 1318, "Ack"},
    {1, 1319, "Ack   "},
    {1, 1320, "RepAck"},
    {1, 1321, "RepAck"},
    {1, 1322, "NonUrg"},
    {1, 1323, "NonUrg"},
    {1, 1324, "NonImp"},
    {1, 1325, "NonImp"},
    {1, 1326, "}"},
    {1, 1327, "HELD"},
    {1, 1328, "PENDING ACKNOWLEDGMENT"},
    {1, 1329, "Deferred Until %s"},
    {1, 1330, "Mailed %s"},
    {1, 1331, "      "},
    {1, 1332, "      "},
    {1, 1333, "   "},
    {1, 1334, "  "},
    {1, 1335, "   "},
    {1, 1336, "    "},
    {1, 1337, "      "},
    {1, 1338, "  "},

    // --- set 1: rule file (title of the automatic reply) ---
    {1, 1701, "Auto Reply Message"},

    // --- set 1: control panel ---
    {1, 1801, ""},
    {1, 1802, "New : %d"},
    {1, 1803, "Exiting the Amberlin Client will lose any unsaved changes.\n Do you still want to exit?"},
    {1, 1804, "No"},
    {1, 1805, "Yes"},

    // --- set 1: error and warning box titles (user-level, low-level number) ---
    {1, 1902, "Error No. %d-%d"},
    {1, 1904, "Warning No. %d-%d"},

    // --- set 1: Out Tray window headings ---
    {1, 2101, "Title"},
    {1, 2102, "Sender"},
    {1, 2103, "Status"},
    {1, 2104, "Submitted"},

    // --- set 1: item dialogs (copy to file, attributes) ---
    {1, 2301, "Copy From Item To File"},
    {1, 2302, "Selected Destination File"},
    {1, 2303, "File %s already exists.\nOverwrite it ?"},
    {1, 2304, "Yes"},
    {1, 2305, "No"},
    {1, 2306, "Copy To File"},

    // --- set 1: linked applications ---
    {1, 2601, "This item has been modified. Save changes to the mail server?"},
    {1, 2602, "Yes"},
    {1, 2603, "No"},
    {1, 2604, "Items in the In Tray or Waste Basket are read-only.\n\nThe changes to item %s cannot be saved to the server.\nThe modified version of this item is in the file :\n\n   %s"},
    {1, 2605, "OK"},
    {1, 2606, "Item %s is of type %s. Opening it may mean a delay\nwhile a linked application is started.\n\nDo you want to open it ?"},
    {1, 2607, "Yes"},
    {1, 2608, "No"},
    {1, 2609, "An Amberlin server error has occurred.\n\nItem %s could not be saved to the server.\nThe modified version of this item is in the file :\n\n   %s"},
    {1, 2610, "Item %s was not saved to the server:\nits linked application has deleted or moved the file :\n\n   %s"},
    {1, 2611, "Item %s may or may not have been saved to the server.\nThe modified version of this item is in the file :\n\n   %s"},

    {1, 2701, "%ld Items"},
    {1, 2702, "%ld Bytes"},

    // --- set 1: full address dialogs ---
    {1, 2801, "There are X400 fields present.\n\nThey must be removed before entering a foreign address."},
    {1, 2802, "OK"},
    {1, 2803, "Remove X400 fields before entering a foreign address."},

    // --- set 1: access-file keywords ---
    {1, 2901, "AccessLevel"},
    {1, 2902, "User"},

    // --- set 1: title of the question box ---
    {1, 3001, "Amberlin Client"},

    // --- set 1: file choosers of the item dialogs (copy to file, copy from file) ---
    {1, 3101, "Filter"},
    {1, 3102, "Directories"},
    {1, 3103, "Files"},
    {1, 3104, "Filter"},
    {1, 3105, "Help"},
    {1, 3201, "Filter"},
    {1, 3202, "Directories"},
    {1, 3203, "Files"},
    {1, 3204, "Filter"},
    {1, 3205, "Help"},

    // --- set 1: distribution-list window ---
    {1, 3301, "Names: %d"},

    // --- set 1: send window ---
    {1, 3402, "Names: %d"},

    // --- set 10: mail-server interface (server errors, transport failures) ---
    {10, 1002, "Out of memory\nRestart the Amberlin Client.\nIf the problem persists contact your System Administrator."},
    {10, 1003, "Too many windows are open.\nClose an unused window and try again."},
    {10, 1004, "User access to the mail server is disabled.\nTry again later or contact your System Administrator."},
    {10, 1005, "The user name %s is not registered.\nCheck your name in the Login window.\nIf the name is correct, contact your System Administrator."},
    {10, 1006, "The password is incorrect.\nCheck the Caps Lock key and type password again.\nIf you have forgotten your password, contact your system administrator."},
    {10, 1007, "The user is already signed on to the mail server.\nCheck that you are not still logged on at another workstation.\nIf not, contact your System Administrator."},
    {10, 1008, "The old password is incorrect."},
    {10, 1009, "Unexpected server error no. %d.\n"},
    {10, 1010, "Unexpected network error no. %d.\nRestart the Amberlin Client.\nIf the problem persists, contact your System Administrator."},
    {10, 1011, "Unexpected protocol error no. %d-%d.\nRestart the Amberlin Client.\nIf the problem persists, contact your System Administrator."},
    {10, 1012, "Connection to mail server lost.\nRestart the Amberlin Client.\nIf the problem persists, contact your System Administrator.\nerror no. %d-%d."},
    {10, 1013, "Unexpected server error %d-%d."},
    {10, 1014, "The name %s is invalid.\nA field is too long or the total name is too long."},
    {10, 1015, "The address of %s is invalid.\nCheck the address. If it is correct, contact your system administrator."},
    {10, 1016, "The name %s is not registered.\nCheck the name. If it is correct, contact your system administrator."},
    {10, 1017, "The name %s contains invalid characters."},
    {10, 1018, "You cannot delete open items.\nClose the item and try again."},
    {10, 1024, "The character set specified in amlinconfig file is invalid.\nContact your System administrator\nor see the Amberlin Client Technical Guide."},
    {10, 1025, "The user name %s is ambiguous.\nMore than one user has this name.\nYou must add your Amberlin address."},
    {10, 1026, "You cannot modify items in the In Tray and Waste Basket.\nMove the item out of the In Tray or Waste Basket and try again."},
    {10, 1027, "You can only add folders to the Filing Cabinet.\nPlace this item within a folder."},
    {10, 1028, "You cannot add items to the In Tray."},
    {10, 1029, "You cannot move or delete the Waste Basket."},
    {10, 1031, "There is no reply list for this message."},
    {10, 1032, "Unable to initialise netowrk software.\nContact your system administrator."},
    {10, 1033, "Problem closing down the network connection.\nContact your system administrator."},
    {10, 1034, "Unknown server name.\nCheck the name of your mail server in the Login window.\nIf the name is correct, contact your system administrator."},
    {10, 1035, "Unable to get the Amberlin service from the services file.\nContact your system administrator."},
    {10, 1036, "Unable to initialise the connection to the server.\nContact your system administrator."},
    {10, 1037, "Unable to open the connection to the server.\nContact your system administrator."},
    {10, 1038, "Problem communicating with the server.\nContact your system administrator."},
    {10, 1039, "Problem communicating with the server.\nContact your system administrator."},
    {10, 1040, "Problem closing the connection to the server.\nContact your system administrator."},
    {10, 1041, "Problem configuring the connection to the server.\nContact your system administrator."},
    {10, 1042, "Amberlin Server Error %d.\nRestart the Amberlin Client.\nIf the problem persists, contact your system administrator.\n\nServer error report follows :\n"},
    {10, 1043, "The server connection has been lost.\nRestart the Amberlin Client."},
    {10, 1044, "You cannot modify the contents of composite items."},
    {10, 1045, "Out of disk space.\n\nFree up some disk space, restart the\nAmberlin Client and try again."},
    {10, 1046, "Unexpected file system error %d-%d."},
    {10, 1047, "The item is no longer in this list.\nUpdate the list and try again."},
    {10, 1048, "The request was sent, but its reply was lost or could not be read:\nit may have been carried out at the server."},
    {10, 1050, "Warning: Unable to display all alternatives.\nOnly first %d shown"},

    // --- set 10: file errors ---
    {10, 1102, "Unable to create file %s."},
    {10, 1103, "Permission denied for file %s.\nYou must change the attributes on this file before using it."},
    {10, 1104, "The file %s is a directory."},
    {10, 1105, "Out of disk space while writing file\n%s.\nFree up some disk space and try again."},
    {10, 1106, "'%s' is an invalid file name."},
    {10, 1107, "Permission denied for file %s.\nYou must change the attributes of this file before using it."},
    {10, 1108, "Unexpected file error."},
    {10, 1109, "Unexpected error on file %s."},
    {10, 1110, "%s is a directory.\nSpecify a file within the directory."},
    {10, 1111, "The file may be damaged: it could not be written,\nand its old content could not be put back.\nThe old content is kept in\n%s.\nThe file is\n%s."},
    {10, 1112, "The link %s belongs to another user\nin a folder that every user may change.\nIt is not followed: choose another name."},
    {10, 1113, "The file %s belongs to %s\nin a folder that every user may change.\nIt is not written: choose another name."},
    {10, 1114, "The file %s changed while the question was open:\nit is not the file the question was about.\nNothing was saved: try again."},
    {10, 1115, "The name %s leads through too many links\n(or through a loop of links).\nChoose another name."},

    // --- set 10: configuration files ---
    {10, 1201, "Unable to open amlintypes file for reading.\nContact your system administrator."},
    {10, 1202, "The amlintypes file is formatted incorrectly.\nContact your system administrator."},
    {10, 1203, "Out of memory.\nTry closing an unused application and try again."},
    {10, 1204, "Error writing to application configuration file\nFile error no. %d"},
    {10, 1205, "Unable to open application configuration file for writing.\nChange the files attributes to allow writing."},
    {10, 1206, "Unable to open application configuration file for reading.\nChange the files attributes to allow reading."},
    {10, 1207, "Unable to open user configuration file for reading.\nChange the files attributes to allow reading."},
    // Configure Mail dialogs
    {10, 1208, "The new passwords entered did not match."},
    {10, 1209, "Error in distribution list setting.\nEnter a value between 0 and 999."},
    {10, 1210, "Error in Waste Basket setting.\nEnter a value between 0 and 99."},
    {10, 1211, "Error in line length setting.\nEnter a value between 20 and 80."},
    {10, 1251, "Unable to read current configuration settings.\n\nSee the Amberlin Client Technical Guide and enter settings again."},
    // auto-forward and auto-reply dialogs
    {10, 1252, "Unable to edit autoforward settings."},
    {10, 1253, "Unable to edit autoreply settings."},
    {10, 1254, "Password NOT changed."},
    {10, 1255, "Preferences NOT changed."},
    {10, 1256, "Printer configuration NOT changed."},
    // auto-forward and auto-reply dialogs
    {10, 1257, "Failed to change autoforward settings."},
    {10, 1258, "Failed to change autoreply settings."},
    {10, 1259, "Unable to edit auto action item."},
    // configuration files (continued)
    {10, 1260, "The following line in the amlinconfig file contains\nout of range values :-\n%s\nSee the Amberlin Client Technical Guide."},
    {10, 1261, "The following line in the amlinconfig file is\nformatted incorrectly :-\n%s\nSee the Amberlin Client Technical Guide."},
    {10, 1262, "The following line in the save file contains\nout of range values :-\n%s"},
    {10, 1263, "The following line in the save file is\nbadly formatted :-\n%s"},
    {10, 1264, "The following line in the amlinconfig file contains\nposition fields with duplicate values :-\n%s\nSee the Amberlin Client Technical Guide."},
    // auto-forward recipient list check
    {10, 1265, "The Autoforward recipients list contains incorrect names.\nCorrect the list or cancel Autoforward."},
    {10, 1266, "The Autoforward recipients list contains no names.\nEnter names in the list or cancel Autoforward."},
    {10, 1267, "You may only use one configuration option at\nonce. Close the current configuration window\nbefore using this command."},
    // a change whose reply was lost: its outcome is not known
    {10, 1268, "The password change was sent, but the server's answer was lost.\nIt is not known whether your password was changed.\nAt your next logon try the new password first,\nand the old one if the new one is refused."},
    {10, 1269, "The preferences were sent, but the server's answer was lost.\nIt is not known whether the server took the Waste Basket\nand distribution list settings; Configure Mail shows them\nagain once the server answers."},
    {10, 1270, "The printer command was sent, but the server's answer was lost.\nIt is not known whether the server took it; Configure Mail\nshows it again once the server answers."},
    // a rule store that failed after some of its files were stored
    {10, 1271, "The new recipient list is on the server, and the old one could\nnot be put back; the new comments and rule were not stored."},
    {10, 1272, "The new recipient list and comments are on the server, but the\nnew rule was not stored, and the old list and comments could\nnot be put back."},
    {10, 1273, "The new recipient list and comments are on the server; whether\nthe new rule was stored is not known (the server's answer was lost)."},
    {10, 1274, "The new autoreply text is on the server, but the new rule was\nnot stored, and the old text could not be put back."},
    {10, 1275, "The new autoreply text is on the server; whether the new rule\nwas stored is not known (the server's answer was lost)."},
    {10, 1276, "The new comments and rule were not stored; whether the server\nholds the new or the old recipient list is not known (the\nserver's answer was lost)."},
    {10, 1277, "The new rule was not stored; whether the server holds the new\nor the old autoreply text is not known (the server's answer was lost)."},
    // a rule that holds more than the dialog can show
    {10, 1278, "The autoforward rule on the server holds conditions that this\ndialog cannot show; it shows the defaults instead.\nOK without a change keeps the rule's conditions as they are;\nchanging a choice replaces them with the ones shown."},
    {10, 1279, "The autoreply rule on the server holds conditions that this\ndialog cannot show; it shows the defaults instead.\nOK without a change keeps the rule's conditions as they are;\nchanging a choice replaces them with the ones shown."},
    // a save file that could not be read at start-up
    {10, 1280, "The application configuration file could not be read when the\nprogram started (error no. %d), so it is left as it is.\nChange the files attributes to allow reading and writing."},
    // what a rule store that failed left on the server (continued)
    {10, 1281, "The new recipient list is on the server, and the old one could\nnot be put back; whether the server holds the new or the old\ncomments is not known (the server's answer was lost);\nthe new rule was not stored."},
    {10, 1282, "The new comments are on the server, and the old ones could not\nbe put back; the server holds the old recipient list;\nthe new rule was not stored."},
    {10, 1283, "The new comments are on the server, and the old ones could not\nbe put back; whether the server holds the new or the old\nrecipient list is not known (the server's answer was lost);\nthe new rule was not stored."},
    {10, 1284, "The server holds the old recipient list; whether it holds the\nnew or the old comments is not known (the server's answer was\nlost); the new rule was not stored."},
    {10, 1285, "The new settings were not all stored, and what the server now\nholds of them is not known (the server's answer was lost)."},
    {10, 1286, "The connection to the server has been lost.\nRestart the Amberlin Client before you try again."},

    // --- set 10: object layer ---
    {10, 1298, "This window is not available in this version of the Amberlin Client."},
    {10, 1299, "The control panel is not available in this version of the Amberlin Client."},

    // --- set 10: distribution lists ---
    {10, 1401, "Out of memory.\nClose an unused application and try again."},
    {10, 1402, "Unable to read the temporary distribution list file."},
    {10, 1404, "The maximum number of distribution list windows are open."},
    {10, 1405, "Out of memory while opening the distribution list window."},
    {10, 1406, "Out of memory.\nClose an unused application and try again."},
    {10, 1407, "Unexpected distribution list file error no. %d-%d."},
    {10, 1408, "There are no alternatives for the selected name"},
    {10, 1409, "Unable to read the alternatives file."},
    {10, 1411, "Temporary distribution list file lost."},
    {10, 1412, "You can only merge a distribution list\nwith another distribution list."},
    {10, 1414, "Out of memory while updating distribution list window.\nClose an unused application and try again."},
    {10, 1415, "Out of memory while updating distribution list window."},
    {10, 1416, "Out of memory while updating distribution list window.\nClose an unused application and try again."},
    {10, 1417, "Out of memory while updating distribution list window.\nClose an unused application and try again."},
    {10, 1418, "Out of memory while updating distribution list window.\nClose an unused application and try again."},
    {10, 1419, "Out of memory while opening Alternative Names window.\nClose an unused application and try again."},
    {10, 1420, "This distribution list has too many names to display."},
    {10, 1421, "This distribution list has too many names.\nYou cannot add any more names."},
    {10, 1422, "There are too many alternative names to display.\nEnter a more specific name."},
    {10, 1423, "Merging this distribution list will create a\ndistribution list with too many names."},
    {10, 1424, "Unable to add name into FROM list."},
    {10, 1425, "Select [OK] or [Cancel] in Alternative Names window\nbefore closing Send Message window."},
    {10, 1426, "There are no recipients specified for this message.\nEnter names in the distribution list and try again."},
    {10, 1451, "Unable to close the distribution list '%s'."},
    {10, 1452, "No names are selected for deletion."},
    {10, 1453, "Unable to add name to list."},
    {10, 1454, "Unable to delete name from list."},
    {10, 1455, "Distribution list file is damaged or deleted."},
    {10, 1456, "Unable to save distribution list."},
    {10, 1457, "Distribution list check failed."},
    {10, 1458, "You can only select alternatives for one name at a time."},
    {10, 1459, "You must select a name before using this command."},
    {10, 1460, "Unable to display alternative names."},
    {10, 1461, "You cannot modify items in the In Tray, Waste Basket,\nor pending acknowledgement in the Out Tray."},
    {10, 1462, "Unable to complete Full Address entry."},
    {10, 1463, "Unable to complete Print."},
    {10, 1464, "You cannot set acknowledgments on autoforwarded messages."},
    {10, 1465, "You can only cut and paste in text entry fields."},
    {10, 1466, "Internal error: cannot find distribution list to print."},
    {10, 1467, "Unable to save the distribution list."},
    {10, 1468, "Autoforward or Autoreply files cannot be printed in this version."},

    // --- set 10: Filing Cabinet and folder windows ---
    {10, 1501, "The maximum number of folder windows are open."},
    {10, 1502, "Out of memory while updating folder window.\nClose an unused application and try again."},
    {10, 1503, "Out of memory while updating folder window.\nClose an unused application and try again."},
    {10, 1504, "Out of memory while updating folder window.\nClose an unused application and try again."},
    {10, 1550, "Unable to open the item."},
    {10, 1551, "Unable to delete the item."},
    {10, 1552, "Unable to close the folder."},
    {10, 1553, "Unable to forward the message."},
    {10, 1554, "Unable to open dialog box."},
    {10, 1555, "You must select an item before using this command."},
    {10, 1556, "You can only select one item when using this command."},
    {10, 1557, "Unable to copy the item to a file."},
    {10, 1558, "Unable to update the folder window."},
    {10, 1559, "Warning: Unable to display all items.\nOnly the first %d will be shown\nTo see the remaining items, delete some items."},
    {10, 1560, "You cannot rename, delete or move items in a read-only folder."},

    // --- set 10: help ---
    {10, 1602, "Unable to open help index file %s.\nThis file must have been deleted.  You need to reinstall the Amberlin Client."},
    {10, 1603, "File error no. %d reading help index."},
    {10, 1604, "No help found for topic."},
    {10, 1605, "No help found for topic."},
    {10, 1606, "Out of memory.\nClose an unused application and try again."},
    {10, 1607, "File error no. %d reading help text file %s."},
    {10, 1608, "The help index gives a topic the bad text offsets %d to %d.\nYou need to reinstall the Amberlin Client."},
    {10, 1609, "The help index file %s is damaged.\nYou need to reinstall the Amberlin Client."},
    {10, 1650, "Unable to display help."},

    // --- set 10: In Tray window ---
    {10, 1701, "Internal error occurred."},
    {10, 1702, "Out of memory while updating In Tray window.\nClose an unused application and  open the In Tray again."},
    {10, 1703, "In Tray window error."},
    {10, 1750, "Warning: Unable to display all messages in In Tray.\nOnly the first %d will be shown.\nTo see the remaining messages, delete some items."},
    {10, 1751, "You can only select one item when using this command."},
    {10, 1752, "Unable to open the message."},
    {10, 1753, "Unable to delete the message."},
    {10, 1754, "Unable to close the In Tray."},
    {10, 1755, "Unable to forward the message."},
    {10, 1756, "Unable to prepare a message for mailing."},
    {10, 1757, "Unable to prepare a reply to the message."},
    {10, 1758, "Warning: New messages could not be listed in the In Tray.\nThe messages listed before stay; the new ones are\nlisted at the next check for new mail."},
    {10, 1759, "You must select an item before using this command."},
    {10, 1760, "Warning: New messages could not be listed in the In Tray.\nThe messages listed before stay; the new ones are\nlisted when the Amberlin Client is restarted."},

    // --- set 10: start-up, login and end of the session ---
    {10, 1801, "Login failed."},
    {10, 1802, "Startup of Amberlin Client failed."},
    {10, 1803, "Amberlin Client could not start, unable to download\nthe Amberlin FileTypes file."},
    {10, 1804, "Amberlin Client startup failed when reading\nthe FileTypes file."},
    {10, 1805, "Configuration options are not available.\n\nContact your system administrator\nto change your user or server name."},

    // --- set 10: message window ---
    {10, 1901, "The maximum number of message windows are open."},
    {10, 1902, "Unable to open the message window."},
    {10, 1950, "Unable to read the message."},
    {10, 1951, "Unable to complete reading the message."},
    {10, 1953, "Unable to open the item."},
    {10, 1954, "Unable to close the message."},
    {10, 1955, "Unable to forward the message."},
    {10, 1956, "Unable to prepare a reply to the message."},
    {10, 1957, "You must select an item before using this command."},
    {10, 1958, "You can only select one item when using this command."},
    {10, 1959, "Unable to complete delete operation."},
    {10, 1961, "Unable to open dialog box."},
    {10, 1964, "Unable to complete message window update,\nout of memory."},
    {10, 1965, "Unable to copy the item to a file."},
    {10, 1966, "Unable to mail the message."},
    {10, 1967, "Unable to print the item."},
    {10, 1968, "Unable to complete Close and Delete."},
    {10, 1969, "Warning: Unable to display all parts of message.\nOnly the first %d will be shown.\nTo see the remaining parts, delete some items."},
    {10, 1970, "Warning: Message is too large to display.\nMove or delete some items, then close and open it again."},

    // --- set 10: send window, message settings ---
    {10, 2001, "You can only prepare one message at a time."},
    {10, 2002, "Out of memory while opening Send Message window.\nClose an unused application and try again."},
    {10, 2050, "Incorrect date format.\nEnter date as dd/mm/yy"},
    {10, 2051, "This message contains open items.\nClose any open items and try again."},
    {10, 2052, "Unable to mail the message."},
    {10, 2053, "Unable to cancel the message."},
    {10, 2054, "The distribution list contains incorrect names.\nCorrect the names and try again."},
    {10, 2055, "Warning: Messages pending acknowledgment\nin the Out Tray were not updated."},
    {10, 2056, "Select [OK] or [Cancel] in the Message Settings window\nbefore closing the message."},
    {10, 2057, "Incorrect time format.\nEnter time as hh:mm"},
    {10, 2058, "Warning: The message was mailed but could not be\nremoved from the Out Tray."},
    {10, 2059, "Unable to hold the message."},
    {10, 2060, "You can only cut and paste in text entry fields."},
    {10, 2061, "The server did not answer the request to mail the message:\nit may have been mailed. Log in again and look in the Out Tray,\nthe Pending list and the recipients' trays before mailing it again."},

    // --- set 10: text windows ---
    {10, 2101, "Unable to read the temporary text file."},
    {10, 2102, "Out of memory."},
    {10, 2103, "Unable to create a temporary text file."},
    {10, 2104, "The maximum number of text windows are open."},
    {10, 2105, "Unable to open the text window."},
    {10, 2106, "The text file is too large to display."},
    {10, 2107, "File is too large to merge."},
    {10, 2108, "Unable to read the temporary text file."},
    {10, 2109, "Out of memory."},
    {10, 2110, "You can only merge text items with other text items."},
    {10, 2111, "Unable to access temporary include text files."},
    {10, 2112, "Unable to access file."},
    {10, 2113, "File is too big to merge."},
    {10, 2114, "Not enough memory to merge file."},
    {10, 2115, "Replace All would make the text longer than the %d characters\nthat the window holds. Nothing was replaced."},
    {10, 2116, "Saved, the text would be longer than the %d characters that a text\nholds (line ends and the breaks of its long lines included), and it could\nnot be opened again. Nothing was saved. Shorten the text or its lines."},
    {10, 2117, "Merged, the text would be longer than the %d characters that the\nwindow holds. Nothing was merged."},
    {10, 2118, "Quoted, the text of the message would be longer than the %d characters\nthat a reply's text holds, and the reply could not be opened. No reply\nwas made. Reply without including the original text."},
    {10, 2119, "Replace would make the text longer than the %d characters\nthat the window holds. Nothing was replaced."},
    {10, 2120, "The text of the message could not be quoted. No reply was made.\nReply again, or reply without including the original text.\n%s"},
    {10, 2151, "Unable to close the text item."},
    {10, 2152, "Unable to save the text item."},
    {10, 2153, "You cannot modify items in the In Tray, Waste Basket,\nor pending acknowledgment in the Out Tray."},
    {10, 2154, "Unable to print text."},
    {10, 2155, "Unable to save text."},
    {10, 2156, "Unable to merge the file."},
    {10, 2157, "Internal error: cant find item to print."},
    {10, 2158, "Unable to save the text item."},
    {10, 2159, "Autoforward or Autoreply files cannot\nbe printed in this version."},

    // --- set 10: object layer: open, close and update ---
    {10, 2201, "Internal Error: unable to find object"},
    {10, 2202, "You can only forward or reply to messages."},
    {10, 2203, "There is no linked application for this type of item.\nSee the Amberlin Client Technical Guide."},
    {10, 2204, "You cannot delete items which are open or\ncontain open items. Close open items and try again."},
    {10, 2206, "Internal error: unable to find item to delete."},
    {10, 2207, "You cannot delete items which contain open items. Close open items and try again."},
    {10, 2208, "Internal error: unable to find message in Out Tray."},
    {10, 2209, "Internal Error: unable to find Out Tray."},
    {10, 2210, "Error opening Send Message's distribution list."},
    {10, 2211, "Error opening Send Message's main text."},
    {10, 2212, "Internal error: unable to find the child to open."},
    {10, 2214, "Unable to move item '%s'.\nYou cannot move items which are open or contain open items.\nClose any open items and try again."},
    {10, 2215, "Internal error in copy/move."},
    {10, 2216, "You can only mail one item at a time."},
    {10, 2217, "To merge text or distribution list items,\ndrop a single item on an open window."},
    {10, 2218, "You cannot drop items on this object."},
    {10, 2220, "Warning: Unable to update a window."},
    {10, 2221, "Internal error: unable to find item to print."},
    {10, 2222, "You cannot modify messages pending acknowledgment\nin the Out Tray."},
    {10, 2223, "Warning: The items of a window could not be listed again.\nClose the window if it is still open, then open it again\nto see its items."},
    {10, 2224, "The delivery of the deferred message '%s' has been cancelled,\nbut the message could not be deleted. It stays in the Out Tray\nand will not be delivered."},
    {10, 2225, "The delivery of the deferred message '%s' has been cancelled,\nbut the message could not be moved. It stays in the Out Tray\nand will not be delivered."},
    {10, 2226, "Warning: %d of the items dragged had left their window\nbefore the drop and were left out of it."},
    {10, 2227, "The new message was made but could not be shown.\nIt was left in the Out Tray as a held message."},
    {10, 2228, "The new message was made but could not be shown.\nIt was deleted, but it is still in the Waste Basket."},
    {10, 2229, "The new message was made but could not be shown.\nIt was deleted, and it may still be in the Waste Basket."},
    {10, 2230, "The new message was made but could not be shown.\nIt may still be in the Out Tray as a held message,\nor in the Waste Basket."},
    {10, 2231, "The delivery of the deferred message '%s' has been cancelled.\nWhether the message was deleted is not known: the server's answer\nto the delete was lost. If it was not deleted, it stays in the Out Tray\nand will not be delivered."},
    {10, 2250, "Warning: There are now too many items to display.\nOnly the first %d will be shown."},
    {10, 2251, "Internal error: unable to find message in Out Tray.\nThe new message was left in the Out Tray as a held message."},
    {10, 2252, "Internal error: unable to find message in Out Tray.\nThe new message was deleted, but it is still in the Waste Basket."},
    {10, 2253, "Internal error: unable to find message in Out Tray.\nThe new message was deleted, and it may still be in the Waste Basket."},
    {10, 2254, "Internal error: unable to find message in Out Tray.\nThe new message may still be in the Out Tray as a held message,\nor in the Waste Basket."},

    // --- set 10: object registry ---
    {10, 2601, "Out of memory.\nClose an unused application and try again."},
    {10, 2602, "Out of memory.\nClose an unused application and try again."},
    {10, 2603, "Out of memory.\nClose an unused application and try again."},
    {10, 2604, "Not enough memory to perform sort.\nClose an unused application and try again."},
    {10, 2605, "Not enough memory to perform sort.\nClose an unused application and try again."},

    // --- set 10: rule file ---
    {10, 2701, "Unexpected auto action file error no. %d-%d."},

    // --- set 10: control panel and end of the session ---
    {10, 2850, "Unable to open the In Tray."},
    {10, 2851, "Unable to open the Out Tray."},
    {10, 2852, "Unable to open the Filing Cabinet."},
    {10, 2853, "Unable to prepare a new message for mailing."},
    {10, 2854, "Unable to save the current settings."},
    {10, 3001, "Saved configuration details may be lost."},
    {10, 3002, "You are not configured as an Amberlin Client user on\nthis system. Contact your system administrator."},

    // --- set 10: Out Tray window ---
    {10, 3101, "Internal error while opening the Out Tray window."},
    {10, 3102, "Out of memory while updating Out Tray window."},
    {10, 3103, "Out of memory while opening Out Tray window."},
    {10, 3104, "Out of memory while updating the Out Tray window."},
    {10, 3152, "Unable to open the message."},
    {10, 3153, "Unable to delete the message."},
    {10, 3154, "Unable to close the Out Tray."},
    {10, 3155, "Unable to delete the message. The server's answer to the cancellation\nof its deferred delivery was lost: the delivery may have been cancelled."},
    {10, 3157, "You can only select one item when using this command."},
    {10, 3158, "You must select one item before using this command."},
    {10, 3159, "Unable to update the Out Tray."},
    {10, 3160, "Warning: Unable to display pending and deferred messages.\nOnly the first %d will be shown\nTo see the remaining messages, delete some items."},
    {10, 3161, "Warning:  Unable to display held messages.\nOnly the first %d will be shown\nTo see the remaining messages, delete some items."},

    // --- set 10: drop checking ---
    {10, 3250, "Unable to complete copy/move operation."},
    {10, 3251, "You cannot drop items here."},
    {10, 3252, "Internal error: lost source window for drag/drop."},
    {10, 3253, "You cannot copy/move an item into itself."},

    // --- set 10: item dialogs (create, copy from file, copy to file) ---
    {10, 3301, "Out of memory."},
    {10, 3302, "You cannot copy an item containing other items\nto a single file. Select and copy each individual\nitem separately."},
    {10, 3350, "Unable to create a new distribution list."},
    {10, 3351, "Unable to create a new item."},
    {10, 3352, "Unable to create a new folder."},
    {10, 3353, "Unable to find a template for '%s' files.\nAll linked applications require a template file.\nSee the Amberlin Client Technical Guide."},
    {10, 3354, "Incorrect item type choice."},
    {10, 3355, "Incorrect item type choice."},
    {10, 3356, "Unable to copy item to the mail server."},
    {10, 3357, "Warning: Failed to update the window\ncontaining the new item."},
    {10, 3358, "Unable to access template for '%s' files.\nAll linked applications require a template file.\nSee the Amberlin Client Technical Guide."},

    // --- set 10: linked applications ---
    {10, 3601, "Unable to start the linked application.\nCheck the entry in the amlinconfig file.\nSee the Amberlin Client Technical Guide."},
    {10, 3602, "Out of memory.\nClose an unused application and try again."},
    {10, 3603, "Too many linked applications are open.\nClose an unused application and try again."},

    // --- set 10: attributes dialog ---
    {10, 3701, "You cannot change the title of open items."},
    {10, 3702, "Unable to change title of item."},

    // --- set 10: full address dialogs (field checks) ---
    {10, 3801, "Field contains invalid characters. The valid characters are :\n0..9, A..Z, a..z, ', (, ), +, -, /, :, =, ?, ., space, comma"},
    {10, 3802, "Field contains invalid characters. The valid characters are :\n0..9, space"},
    {10, 3803, "Field contains invalid characters. Any non-control character is valid."},
    {10, 3804, "Field contains invalid characters. The valid characters are :\nTwo from : 0..9, A..Z, a..z, ', (, ), +, -, /, :, =, ?, ., space, comma\nOr three from : 0..9, space"},
    {10, 3805, "Field is too long."},
    {10, 3806, "You must enter a surname."},
    {10, 3807, "Out of memory."},
    {10, 3808, "The field \"%s\" cannot be sent as it stands:\nthe character %s at position %d would be changed or lost\nin the mail name. Change the field and press OK again."},
    {10, 3809, "The name is longer than %d characters.\nShorten the field \"%s\" and press OK again."},
    {10, 3810, "The field \"%s\" cannot be sent as it stands in a mail name.\nChange the field and press OK again."},
    {10, 3811, "The name holds the character %s at position %d,\nwhich a mail name cannot carry. Change the name and enter it again."},
    {10, 3812, "The foreign address in the name is longer than the %d characters\nthat a mail name carries. Shorten it and enter the name again."},
    {10, 3813, "The name is longer than the %d characters that a name entry holds.\nShorten it and try again."},
    {10, 3814, "None of the %d names offered can be chosen:\neach is longer than the %d characters that a name holds."},
    {10, 3815, "The name is longer than the %d characters that a name check takes;\nit is kept as it is. Turn Auto Name Check off to enter it again."},

    // --- set 10: access file ---
    {10, 3901, "The access file is formatted incorrectly.\n\nContact your system administrator or\nsee the Amberlin Client Technical Guide."},
    {10, 3902, "The access file contains out of range values.\n\nContact your system administrator or\nrsee the Amberlin Client Technical Guide."},
    {10, 3903, "The access file contains duplicate user name entries.\n\nContact your system administrator or\nsee the Amberlin Client Technical Guide."},
    {10, 3904, "Unable to open the access file.\n\nContact your system administrator or\nsee the Amberlin Client Technical Guide."},
};

// The count comes from the array's own size, so it changes with every added or removed entry.
// Cat_Find uses gCatalogueTable + gCatalogueCount as the end of its search. The mkgencat build, as
// catalog.h describes it, writes this table from the same pair. The defaults and the shipped
// catalogue therefore cannot disagree about how many entries exist.
const std::size_t gCatalogueCount = sizeof gCatalogueTable / sizeof gCatalogueTable[0];

namespace {

// Writes text between double quotes with gencat's escapes: backslash, quote
// and control characters never appear raw, so every entry stays on one line.
bool lCat_WriteQuoted(std::FILE* out, const char* text)
{
    // The opening quote must match the "$quote \"" line that Cat_WriteGencatSource writes first;
    // gencat takes this character as the delimiter. Each stdio call's result is checked as it is
    // made. The first failed write returns false at once, and the caller turns that into the
    // result 1, so a file cut off halfway is never reported as written.
    if (std::fputc('"', out) == EOF) return false;
    // The bytes are read as unsigned char so that bytes from 0x80 upward compare as large positive
    // values. They then fail the "< 0x20" test below and are copied raw, not turned into octal
    // escapes. With a plain char that is signed, such a byte would be negative, and the unsigned
    // cast in the fprintf below would print a wrong value. The loop stops at the terminating NUL,
    // so a text can never write a NUL byte. An empty text gives just the two quotes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        // All three stdio calls report failure with a negative value. fputs and fputc return EOF,
        // and fprintf returns a negative count. Keeping each result in one int lets a single "rc <
        // 0" test after the switch cover every branch. fputs returns a non-negative value on
        // success, which may differ from one library to another, so only the sign is used.
        int rc;
        // gencat reads a backslash inside a message as the start of an escape. Each character that
        // gencat would otherwise take as the end of the line, the closing quote or an escape is
        // written as its two-character escape. So a text such as {1, 302}, which holds four
        // newlines, stays on a single "number text" line that gencat turns back into the same
        // bytes.
        switch (*p) {
        // A literal backslash is doubled. Written alone, gencat would join it with the next
        // character into an escape; for example, a default holding a backslash followed by 'n'
        // would come back as a newline.
        case '\\': rc = std::fputs("\\\\", out); break;
        // Because "$quote" makes the double quote the delimiter, an unescaped quote inside a text
        // would end the message early and leave the rest of the line as stray input. {10, 3808}
        // holds quotes around "%s" and goes through this branch.
        case '"': rc = std::fputs("\\\"", out); break;
        // A raw newline would end the gencat message line, so it is written as backslash-n. Most
        // multi-line texts in the table, such as the error texts of set 10, depend on this branch
        // to come back with the same line breaks.
        case '\n': rc = std::fputs("\\n", out); break;
        case '\t': rc = std::fputs("\\t", out); break;
        case '\r': rc = std::fputs("\\r", out); break;
        case '\b': rc = std::fputs("\\b", out); break;
        case '\f': rc = std::fputs("\\f", out); break;
        case '\v': rc = std::fputs("\\v", out); break;
        default:
            // Any other control byte below 0x20, and DEL (0x7f), is written as a backslash and
            // three octal digits. For example, byte 0x07 becomes "\007". gencat reads one to three
            // octal digits after the backslash. Always writing three stops a following digit in
            // the text from being read as part of the escape: byte 0x01 followed by '7' is written
            // as "\0017", not "\17".
            if (*p < 0x20 || *p == 0x7f) {
                // The static_cast to unsigned matches the %03o conversion, which expects an
                // unsigned int. *p is an unsigned char below 0x20 or equal to 0x7f here, so the
                // result always has exactly three octal digits: at most 177.
                rc = std::fprintf(out, "\\%03o", static_cast<unsigned>(*p));
            } else {
                // Printable ASCII and every byte from 0x80 upward are copied unchanged. Multi-byte
                // text therefore reaches gencat byte for byte, and any meaning those bytes carry
                // is left to the catalogue's reader. fputc returns the byte written, which is
                // never negative, or EOF on failure.
                rc = std::fputc(*p, out);
            }
            break;
        }
        // This one test covers the result of whichever branch ran. Returning at once leaves the
        // rest of the text unwritten; the caller then reports failure instead of going on to the
        // next entry.
        if (rc < 0) return false;
    }
    // The closing quote and the newline go in one call. The newline ends the gencat message line,
    // so the next entry's "$set" or number line starts clean. A failure here is reported like any
    // other write failure.
    return std::fputs("\"\n", out) >= 0;
}

}  // namespace

// The entries are written in the order given, with no sorting or checking. A table whose sets are
// not grouped gets a new "$set" line at each change of set. Whether gencat then merges or rejects
// the repeated sets is left to gencat. The stream is flushed but not closed; opening and closing
// it remain the caller's job. With count 0, only the two header lines are written and the result
// is 0.
int Cat_WriteGencatSource(std::FILE* out, const CatalogueEntry* entries, std::size_t count)
{
    // A null stream is refused before any write, with the same result 1 as a write failure. The
    // caller cannot tell the two cases apart from the return value.
    if (out == nullptr) return 1;
    // The first line starts with "$ " and so is a gencat comment. The second line, "$quote \"",
    // makes the double quote the quoting character for the rest of the file. Without it, gencat
    // takes a message as the rest of the line as written, with any surrounding quotes kept as part
    // of the text. Quoting keeps the texts made only of spaces, such as {1, 403} and {1, 1331}, as
    // written.
    if (std::fputs("$ Amberlin Client message catalogue, made from the built-in table.\n"
                   "$quote \"\n",
                   out) < 0) {
        // Stopping at the first failed write means a partly written header is never followed by
        // entries; the caller only sees the result 1.
        return 1;
    }
    // The index is std::size_t to match count, so a count above INT_MAX cannot overflow the loop
    // variable.
    for (std::size_t i = 0; i < count; ++i) {
        // The entry is read by reference. The set, the number and the text pointer are read
        // straight from the caller's array, which must stay valid for the whole call.
        const CatalogueEntry& entry = entries[i];
        // A "$set" line is written before the first entry and then only when the set differs from
        // the one just before. The short-circuit on i == 0 means entries[i - 1] is never read for
        // the first entry. For this file's table, which holds all of set 1 and then all of set 10,
        // the output has exactly two set lines: "$set 1" before {1, 1} and "$set 10" before {10,
        // 1002}.
        if (i == 0 || entry.set != entries[i - 1].set) {
            // fprintf returns a negative value on an output error. Any such error ends the whole
            // write with the result 1, so the entries after it never appear under a wrong set.
            if (std::fprintf(out, "$set %d\n", entry.set) < 0) return 1;
        }
        // The message number is followed by a single space, then the opening quote that
        // lCat_WriteQuoted writes. gencat reads this as the number and its quoted text. The number
        // is written as stored; a number of 0 or a duplicate number within a set is passed on to
        // gencat unchanged.
        if (std::fprintf(out, "%d ", entry.number) < 0) return 1;
        // A null text pointer is written as an empty quoted message, "", so the number still
        // appears in the catalogue. This matches an entry whose default really is "", such as {1,
        // 1801}. Any failure inside the quoted write ends the output with the result 1.
        if (!lCat_WriteQuoted(out, entry.text != nullptr ? entry.text : "")) return 1;
    }
    // Because stdio buffers its output, an earlier fputs or fprintf can succeed even though the
    // bytes never reach the file. The error then shows up only when the buffer is flushed. fflush
    // reports that case as nonzero, and ferror catches an error flag set earlier on the stream.
    // Only when both are clear does the function return 0.
    if (std::fflush(out) != 0 || std::ferror(out)) return 1;
    // The result 0 means every line was handed to the stream and flushed without an error being
    // reported. Whether gencat then accepts the file is a separate step, outside this function.
    return 0;
}

// The client's local settings: the one process-wide record tGlobalConfig
// with its compiled defaults, which every part of the client reads. The
// configuration files that fill it are read and written by the session layer
// (sconfig); the line reader is shared with the access-file reader.
#pragma once

#include <cstdio>

// One window's geometry in pixels.
struct WindowPos {
    int x;
    int y;
    int width;
    int height;
};

// One row of the file-type table.
struct FileTypeEntry {
    int type;       // item type number
    char name[32];  // at most 30 characters
};

// One configured linked application, as a "LinkedApp" line gives it. The
// table belongs to the linked applications; this module only fills it.
// (The field that holds the template file cannot be called "template".)
struct LinkedAppEntry {
    int type;                // the item type it serves
    int ask;                 // 1: ask the user before starting it
    char templateFile[1025]; // starting content of a new item of this type
    char command[259];       // "%F" stands for the item's temporary file
};

constexpr int SCO_MESSAGEPOS_SLOTS = 10;
constexpr int SCO_FOLDERPOS_SLOTS = 10;
constexpr int SCO_TEXTPOS_SLOTS = 4;
constexpr int SCO_DLPOS_SLOTS = 4;
constexpr int SCO_TYPEFLAG_KINDS = 7;

// Sco_ReadALine's buffer: a line holds at most SCO_LINEMAX characters.
constexpr int SCO_LINEMAX = 255;
constexpr int SCO_LINEBUF = SCO_LINEMAX + 1;

struct GlobalConfigRecord {
    int NotConfigured;          // 1 while no user name has been configured
    char UserName[101];
    char ServerName[101];
    int TextWidth;              // 20 to 80
    int AutoCheck;              // 0 or 1
    int AddSelfToDLs;
    WindowPos IntrayPos;
    WindowPos ControlPos;
    WindowPos LoginPos;
    WindowPos OutrayPos;
    WindowPos SendWinPos;
    WindowPos HelpPos;
    WindowPos MessagePos[SCO_MESSAGEPOS_SLOTS];
    WindowPos FolderPos[SCO_FOLDERPOS_SLOTS];
    WindowPos TextPos[SCO_TEXTPOS_SLOTS];
    WindowPos DLPos[SCO_DLPOS_SLOTS];
    int IntraySort;             // SortKey
    int OutraySort;
    int FileCabinetSort;
    int FolderSort;
    int IntrayLayout[4];        // column positions, -1 to 180 (-1 hides)
    int OutrayLayout[4];
    int FolderLayout[4];
    int FilingLayout[4];
    char LocalCharSet[32];      // at most 30 characters
    int HostTraceLevel;
    int IntrayPollInterval;     // seconds
    int NameCheckTimeout;       // 1 to 180
    char IndentString[5];       // at most 4 characters
    char WildCardCharacter;
    int NewMessageBeep;         // 0 or 1
    int ShowX400MsgHeaders;     // 0 or 1
    // Per In Tray flag kind (0 priority, 1 importance, 2 new, 3 addressed
    // directly, 4 acknowledgement, 5 sensitivity, 6 report): its position
    // 0 to 6, or -1 when not used.
    int IntrayTypeSort[SCO_TYPEFLAG_KINDS];
    int IntrayTypeDisplay[SCO_TYPEFLAG_KINDS];
    int IntrayTypeColumns;      // 0 or 1
    int AccessLevel;            // -1 none read
    int NamesLocked;
    int ExpandFolders;          // 0 or 1
    char NewLineCharacter;
    int FileTypeCount;
    int FileTypeVersion;        // -1: no table held
    char UnknownTypeText[32];
    FileTypeEntry* FileTypes;   // heap, owned
    LinkedAppEntry* LinkedApps; // heap
    int LinkedAppCount;
};

extern GlobalConfigRecord tGlobalConfig;

// The compiled defaults (no tables).
GlobalConfigRecord Sco_DefaultConfiguration();

// Reads the next line of fp into line (SCO_LINEBUF bytes): at most
// SCO_LINEMAX characters up to the newline, after which all white space is
// skipped (empty lines and the next line's indentation). A longer line is
// split: its first SCO_LINEMAX characters come back now and the rest as the
// next line. Comment lines ("#" first) and an empty first line are skipped.
// 1 when a line was read, 0 at the end of the file.
int Sco_ReadALine(FILE* fp, char* line);

// The name of a type: the first row of the table with that number, else
// UnknownTypeText. The text belongs to the record: copy it.
const char* Sco_GetTypeText(int type);

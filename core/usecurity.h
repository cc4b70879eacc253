// The access file: which Unix users may run the client, and whose mail user
// name and server name are preset and locked. Read once at start-up, before
// the login window opens; what it finds goes into tGlobalConfig
// (AccessLevel, NamesLocked, UserName, ServerName).
//
// Lines (read with Sco_ReadALine; "#" lines skipped) are keyword, colon,
// blank, value:
//   AccessLevel: 0|1|2
//     0 everybody may run the client; 1 users with a "User" line get their
//     names preset and locked, everybody else runs freely; 2 only users with
//     a "User" line may run the client, with their names preset and locked.
//   User: <login> <server name> "<mail user name>"   (closing quote optional)
// Other keywords are ignored. The "AccessLevel" line must come before the
// "User" lines.
#pragma once

// Each field of a line (keyword, value, and the three parts of a "User"
// line) is read into a buffer of this many bytes; longer fields are cut.
// The name outputs of lUse_InterpretAccessLine hold this many bytes.
constexpr int USE_FIELDMAX = 255;
constexpr int USE_FIELDSIZE = USE_FIELDMAX + 1;

// Names copied into tGlobalConfig are cut to this many characters.
constexpr int USE_NAMEMAX = 100;

// Results of Use_GetUserName.
constexpr int USE_ADMITTED = 0;         // names as configured elsewhere
constexpr int USE_ADMITTED_PRESET = 1;  // names preset from the file
constexpr int USE_REFUSED = 2;          // the user may not run the client

// Reads the access file (Isy_GetAccessFileName) for the real user's login
// (Isy_GetUserLogin). A file that cannot be opened shows message 3904 and
// refuses the user; a bad line shows 3901, 3902 or 3903 and reading goes on.
int Use_GetUserName();

// Interprets one line for the given login: sets tGlobalConfig.AccessLevel,
// or, for this login's "User" line, fills userName and serverName
// (USE_FIELDSIZE bytes each; left untouched otherwise). A bad line's message
// goes into the user-level slot of tGlobalError and is shown at once.
void lUse_InterpretAccessLine(const char* line, const char* login, char* userName, char* serverName);

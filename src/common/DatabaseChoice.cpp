/*
 * Maps the window's database choice to its entry in DatabaseNames and to the table prefix taken
 * from that name's first four characters, sending unknown choices to entry 0.
 */
#include "DatabaseChoice.h"

#include "Globals.h"

const AnsiString& DatabaseNameFor(int databaseChoice)
{
    const bool known = databaseChoice >= 0 && databaseChoice < static_cast<int>(DatabaseNames.size());
    return DatabaseNames[static_cast<std::size_t>(known ? databaseChoice : 0)];
}

UTF8String TablePrefixFor(int databaseChoice)
{
    return UTF8String(DatabaseNameFor(databaseChoice).substr(0, 4));
}

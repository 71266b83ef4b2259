// The Watch button: this body comes with folder watching (which replaces this file).
#include "Renamer.h"

void TForm1::WatchButtonClick() {}

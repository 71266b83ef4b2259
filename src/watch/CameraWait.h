#pragma once
#include "TextTypes.h"

// Waits while the camera still writes into the folder: every sweep over its files pauses
// 100 ms for each name holding "tmp"; the wait ends after a sweep without one, or once ten
// such sightings were counted, which the operator is told about (the photo goes on anyway).
void WaitForCameraFiles(const AnsiString& folder);

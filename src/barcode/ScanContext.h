#pragma once
#include "GreyImageView.h"
#include "ScanHost.h"
#include "ScanSettings.h"
#include "ScanState.h"

// What every part of one scan works with: the host for effects, the settings read for this
// scan, the state it reads and writes, and the picture (empty when only profiles are decoded).
struct ScanContext {
    ScanHost& Host;
    const ScanSettings& Settings;
    ScanState& State;
    GreyImageView Image{};
};

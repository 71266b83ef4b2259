#pragma once
// The barcode engine in one include.
#include "Bar.h"
#include "BarcodeFormat.h"
#include "Code128.h"
#include "Code39Finders.h"
#include "EdgeFinder.h"
#include "GreyImageView.h"
#include "ScanContext.h"
#include "ScanHost.h"
#include "ScanLine.h"
#include "ScanSettings.h"
#include "ScanState.h"

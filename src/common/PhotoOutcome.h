#pragma once
// What became of one photo that a watching pass handed to the data-entry window's loader.
enum class PhotoOutcome {
    Loaded,      // loaded; scanned and handed off (too small a photo is neither); field 0 holds the number or ""
    NotReady,    // still being written: left for a later pass, nothing reported
    Unreadable,  // stays unreadable while it holds still: reported now, left in the folder
    Stopped,     // the run flag went off before the scan was done: nothing handed off
};

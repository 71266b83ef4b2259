#pragma once
// Item indexes of the main window's watching-mode choice: what the watching passes run and
// what the data-entry window's hand-off does after a scan.
namespace WatchMode {
constexpr int RenameAndMove = 0;
constexpr int BySpecimen = 1;
constexpr int PromptEachImage = 2;
constexpr int RenameOnly = 3;
}  // namespace WatchMode

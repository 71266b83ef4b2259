#pragma once
class QDialog;

// Runs a window modally until it ends itself; returns its result code.
int RunModal(QDialog& dialog);

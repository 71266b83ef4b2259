/*
 * Marks the dialog modal, then blocks in exec until the dialog ends itself.
 */
#include "ModalRun.h"

#include <QDialog>

int RunModal(QDialog& dialog)
{
    dialog.setModal(true);
    return dialog.exec();
}

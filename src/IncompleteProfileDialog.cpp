/*
 * Sets up the form and sends both buttons through one handler, which records which button was
 * pressed along with the check box and then closes the dialog.
 */
#include "IncompleteProfileDialog.h"

#include "TextRoom.h"
#include "ui_IncompleteProfileDialog.h"

IncompleteProfileDialog::IncompleteProfileDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_IncompleteProfileDialog)
{
    ui->setupUi(this);
    // The question above the buttons is read whole, never scrolled.
    TextRoom::fitForm(this);
    connect(ui->pushButtonYes, &QPushButton::clicked, this, &IncompleteProfileDialog::slot_yes);
    connect(ui->pushButtonNo, &QPushButton::clicked, this, &IncompleteProfileDialog::slot_no);
}

IncompleteProfileDialog::~IncompleteProfileDialog()
{
    delete ui;
}

void IncompleteProfileDialog::slot_yes()
{
    answer(true);
}

void IncompleteProfileDialog::slot_no()
{
    answer(false);
}

void IncompleteProfileDialog::answer(bool yes)
{
    m_answerYes = yes;
    // The check box is read only when a button answers; closing the dialog any other way leaves
    // both fields as they were.
    m_dontShowAgain = ui->checkBox->isChecked();
    close();
}

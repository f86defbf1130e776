/*
 * Lets the operator rebind one key per action. The constructor makes one sequence editor per row
 * in row order, so editor index and row index line up for Keys, RestoreDefaults and Conflict.
 * Pressing OK runs Conflict over what the editors hold now, and the dialog closes only when it
 * finds neither a reserved key nor a key shared by two rows.
 */
#include "app/keys_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

KeysDialog::KeysDialog(const std::vector<Row>& rows, const std::vector<QKeySequence>& reserved,
                       QWidget* parent)
    : QDialog(parent), m_rows(rows), m_reserved(reserved) {
  setWindowTitle(QStringLiteral("Keys"));
  auto* form = new QFormLayout;
  for (const Row& row : m_rows) {
    auto* editor = new QKeySequenceEdit(row.key, this);
    editor->setAccessibleName(row.action);
    form->addRow(row.action, editor);
    m_editors.push_back(editor);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* restore =
      buttons->addButton(QStringLiteral("Restore defaults"), QDialogButtonBox::ResetRole);
  connect(restore, &QPushButton::clicked, this, &KeysDialog::RestoreDefaults);
  connect(buttons, &QDialogButtonBox::accepted, this, &KeysDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &KeysDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

KeysDialog::~KeysDialog() = default;

std::vector<QKeySequence> KeysDialog::Keys() const {
  std::vector<QKeySequence> keys;
  for (const QKeySequenceEdit* editor : m_editors) keys.push_back(editor->keySequence());
  return keys;
}

void KeysDialog::RestoreDefaults() {
  // Defaults are written into the editors unchecked; conflicts are only looked for when OK is
  // pressed.
  for (std::size_t row = 0; row < m_rows.size(); ++row)
    m_editors[row]->setKeySequence(m_rows[row].defaultKey);
}

QString KeysDialog::Conflict() const {
  const std::vector<QKeySequence> keys = Keys();
  for (std::size_t row = 0; row < keys.size(); ++row) {
    // An empty sequence is an action without a key, so two unbound actions are never reported as
    // sharing one.
    if (keys[row].isEmpty()) continue;
    const QString name = keys[row].toString(QKeySequence::NativeText);
    for (const QKeySequence& kept : m_reserved) {
      if (keys[row] == kept)
        return QStringLiteral("%1 is kept for another command of the window.").arg(name);
    }
    // Comparing only with later rows reports each clash once, earlier row first: if rows 0 and 2
    // both hold F5, the text names row 0's action, then row 2's.
    for (std::size_t other = row + 1; other < keys.size(); ++other) {
      if (keys[other] == keys[row])
        return QStringLiteral("%1 is the key of both \"%2\" and \"%3\".")
            .arg(name, m_rows[row].action, m_rows[other].action);
    }
  }
  return {};
}

void KeysDialog::accept() {
  // A key for two actions would do one of them at random; the operator
  // chooses again instead.
  const QString conflict = Conflict();
  if (!conflict.isEmpty()) {
    QMessageBox::warning(this, QStringLiteral("Keys"), conflict);
    return;
  }
  QDialog::accept();
}

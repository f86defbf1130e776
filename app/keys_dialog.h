#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <vector>

class QKeySequenceEdit;

// The operator's choice of keys: one row per action with its key, OK only
// while no key serves two actions or one the window keeps for itself.
class KeysDialog : public QDialog {
  Q_OBJECT

 public:
  struct Row {
    QString action;  // the action's name, as the window menu shows it
    QKeySequence key;
    QKeySequence defaultKey;
  };
  // `reserved` are keys the window keeps for other commands.
  KeysDialog(const std::vector<Row>& rows, const std::vector<QKeySequence>& reserved,
             QWidget* parent);
  ~KeysDialog() override;
  Q_DISABLE_COPY_MOVE(KeysDialog)

  // The keys as chosen, in the order of the rows.
  std::vector<QKeySequence> Keys() const;
  QKeySequenceEdit* Editor(int row) const { return m_editors[static_cast<std::size_t>(row)]; }

  void accept() override;

 private:
  void RestoreDefaults();
  // The refusal's text for the chosen keys, empty when they can be taken.
  QString Conflict() const;

  std::vector<Row> m_rows;
  std::vector<QKeySequence> m_reserved;
  std::vector<QKeySequenceEdit*> m_editors;  // children of this dialog
};

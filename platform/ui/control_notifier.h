#pragma once

#include <QObject>

class QAbstractButton;
class QComboBox;
class QWidget;

// A control's notifications to the dialog it lives in, as one signal that
// carries the notification code (notify_codes.h). A dialog connects this one
// signal of every control, whatever the control's class.
//
// The controls of this layer make their notifier when they are constructed.
// Buttons and combo boxes of Qt's own classes, or of classes derived from them
// elsewhere, get theirs from ReportButtonClicks and ReportComboChanges (the
// dialog builder and SetUpComboFromTemplate call those). A widget without a
// notifier reports nothing.
class ControlNotifier : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ControlNotifier)

 public:
  // Becomes the notifier of `control`, as its child. A control has one.
  explicit ControlNotifier(QWidget* control);
  ~ControlNotifier() override;

  // The notifier of a control, or nullptr when it reports nothing.
  static ControlNotifier* Of(const QWidget* control);

  void Notify(int code) { emit notified(code); }

 signals:
  void notified(int code);
};

// A user's click of the button is BN_CLICKED. Does nothing for a button that
// already has a notifier.
void ReportButtonClicks(QAbstractButton* button);
// A selection the user makes is CBN_SELCHANGE; a change the user makes in the
// edit field (of a combo box that has one now) is CBN_EDITCHANGE. Does nothing
// for a combo box that already has a notifier.
void ReportComboChanges(QComboBox* combo);

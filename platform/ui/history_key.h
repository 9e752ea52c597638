#pragma once
// The history key of a form: Ctrl+' (key code 734) pressed in a history-enabled
// control asks for that control's value from the form's history copy. This class only
// notices the key and says which control it was pressed in; what the history holds is
// the form's business.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace vx::ui {

class HistoryKey : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QWidget* control)>;
    // `handler` runs with the control the key was pressed in; owned by `parent`.
    HistoryKey(Handler handler, QObject* parent);

    // Makes the key work in `control`.
    void enable(QWidget* control);
    bool isEnabled(const QWidget* control) const;

    // Whether `event` is the history key.
    static bool isHistoryKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
    std::vector<QPointer<QWidget>> m_controls;
};

}  // namespace vx::ui

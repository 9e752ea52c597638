#pragma once
// FindDuplicates: Utilities > "Find Duplicates ...". The progress window (with Cancel)
// while data::DuplicateFinder reads the contacts and pairs them, then "Duplicates", the
// pairs found and why, each group's pairs together, read a page at a time from the
// finder's results file (the station's own, removed when the list closes; a Cancel
// leaves none). Enter, a double click or "&Open" opens the customer form as a change on
// the highlighted contact (the one whose columns were clicked; a group's heading row:
// its first contact). "&Merge ..." emits DuplicateList::mergeRequested with the contact
// numbers of the highlighted pair, or of the whole group on its heading row. Close (or
// Escape) closes the list.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "data/duplicate_results.h"
#include "patterns/procedure_env.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window.h"

namespace vx::contacts {

ui::Procedure findDuplicates(patterns::ProcedureEnv& env);

// The list window's behaviour: a non-widget child of the window, found with
// DuplicateList::of(window) by whoever connects its signal.
class DuplicateList : public QObject {
    Q_OBJECT
public:
    DuplicateList(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window,
                  std::shared_ptr<data::DuplicateResults> results);
    ~DuplicateList() override;

    static DuplicateList* of(QWidget* window);
    ui::BrowseList* list() const { return m_list; }
    data::DuplicateResults& results() { return *m_results; }

    // The numbers of the highlighted pair or group, ascending (empty on an empty list).
    QStringList chosen() const;

signals:
    void mergeRequested(QStringList pids);

private:
    void open();
    void updateButtons();

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    std::shared_ptr<data::DuplicateResults> m_results;
    QPointer<ui::BrowseList> m_list;
};

}  // namespace vx::contacts

#pragma once
// The entries of the customer form's lead-category drop-down: CAT:DESC in CAT:KeyDesc
// order, read a page at a time around the contact's own category when the form opens,
// and further as the list is scrolled or typed into. Opening the form so costs the same
// whatever the size of Cat, and holds a few pages of it rather than the whole file.

#include <QAbstractListModel>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/data_file.h"
#include "platform/storage/view.h"

class QComboBox;

namespace vx::contacts {

class CategoryList : public QAbstractListModel {
public:
    // `file` is Cat, open for as long as the list is used; nullptr gives an empty list.
    explicit CategoryList(storage::DataFile* file, QObject* parent = nullptr);
    ~CategoryList() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Scrolled to the end, the view asks for the page after the last entry read.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Reads the entries around the first description at or after `text`, case ignored
    // (the first entries for an empty text). Answers the row of that entry, or -1 past
    // the last one.
    int centreOn(const std::string& text);
    // The row of the entry equal to `text` exactly, read around it first; -1 when Cat
    // holds none (another case of it is another category to the contact).
    int rowOf(const std::string& text);
    // Whether some description starts with `prefix`, case ignored (nothing read into the list).
    bool holdsStartOf(const std::string& prefix);
    // Reads the page before the first entry read; false at the start of the list.
    bool fetchBefore();
    bool atStart() const { return m_atStart; }

    std::string description(int row) const;

    // Fills `box` with a list of its own over `file`: opening the popup at its top reads
    // the page before, and typed letters go to the first description that starts with
    // them, wherever it lies in the file. Answers the list (owned by the box).
    static CategoryList* attach(QComboBox* box, storage::DataFile* file);

private:
    storage::Record blank(const std::string& desc) const;
    void replace(std::vector<storage::Record> before, std::vector<storage::Record> from,
                 bool fromStart, bool toEnd);

    storage::DataFile* m_file = nullptr;
    std::unique_ptr<storage::View> m_view;
    std::vector<storage::Record> m_rows;
    bool m_atStart = true;
    bool m_atEnd = true;
};

}  // namespace vx::contacts

#pragma once
// The history copies of the forms: one copy of the record per form kind for the whole
// run, blank until the form is first completed with OK. The application keeps one and
// hands it to every form; a test makes its own.

#include <map>
#include <string>

#include "data/record_buffer.h"

namespace vx::patterns {

class FormHistory {
public:
    // The copy kept for `form` ("UpdateCat"), or nullptr while it is still blank.
    const data::RecordBuffer::Snapshot* find(const std::string& form) const {
        auto it = m_copies.find(form);
        return it == m_copies.end() ? nullptr : &it->second;
    }
    // Replaces the copy kept for `form`.
    void store(const std::string& form, data::RecordBuffer::Snapshot copy) {
        m_copies[form] = std::move(copy);
    }

private:
    std::map<std::string, data::RecordBuffer::Snapshot> m_copies;
};

}  // namespace vx::patterns

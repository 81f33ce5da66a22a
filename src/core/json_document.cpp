/*
 * Holds one shared, read-only JsonValue tree and hands out further documents over parts of it.
 * getObject and getElementObject find a member or an element and pass it to evaluated. evaluated
 * reads a string's content once more into a tree of its own; any other value becomes a document
 * that shares ownership of the parent's tree through shared_ptr's aliasing constructor. parse and
 * toText go through evaluateDocumentText and writeJson.
 */
#include "core/json_document.h"

#include "core/json_text.h"

namespace vardex {

JsonDocument::JsonDocument() : m_root(std::make_shared<const JsonValue>(JsonValue::object())) {}

bool JsonDocument::parse(std::string_view text) {
    m_root = std::make_shared<const JsonValue>(evaluateDocumentText(text));
    return !m_root->isNullish();
}

std::string JsonDocument::toText() const {
    return writeJson(*m_root).value_or(std::string());
}

JsonDocument JsonDocument::evaluated(const JsonValue* value) const {
    if (value == nullptr) {
        // A missing member or element gives a default-constructed value of its own, so callers
        // never receive a null document.
        return JsonDocument(std::make_shared<const JsonValue>());
    }
    if (value->isString()) {
        return JsonDocument(
            std::make_shared<const JsonValue>(evaluateStringOnceMore(value->asString())));
    }
    // Anything else evaluates to itself: the new document shows the same part of the tree.
    return JsonDocument(std::shared_ptr<const JsonValue>(m_root, value));
}

JsonDocument JsonDocument::getObject(std::string_view name) const {
    return evaluated(name.empty() ? m_root.get() : m_root->find(name));
}

JsonDocument JsonDocument::getElementObject(std::size_t index) const {
    const bool present = m_root->isArray() && index < m_root->asArray().size();
    return evaluated(present ? &m_root->asArray()[index] : nullptr);
}

std::int32_t JsonDocument::count() const {
    return m_root->isArray() ? static_cast<std::int32_t>(m_root->asArray().size()) : 0;
}

std::string JsonDocument::getText(std::string_view name) const {
    // Unlike getObject, no evaluation: a member holding "5000" gives the text 5000, and a number
    // member gives "".
    const JsonValue* member = name.empty() ? m_root.get() : m_root->find(name);
    return member != nullptr && member->isString() ? member->asString() : std::string();
}

}  // namespace vardex

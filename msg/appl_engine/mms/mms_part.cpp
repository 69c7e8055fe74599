#include "mms_part.h"

#include <cstring>

#include "mms_strings.h"

VirtualItemDeleter mms_part_deleter;

namespace {

MmsHeaderField* AsField(void* item) { return static_cast<MmsHeaderField*>(static_cast<EngineObject*>(item)); }
MmsPart* AsPart(void* item) { return static_cast<MmsPart*>(static_cast<EngineObject*>(item)); }

}  // namespace

MmsPart::MmsPart(bool multipart) : fields_(true, &virtual_item_deleter), multipart_(multipart ? 1 : 0) {}

MmsPart::~MmsPart() { ClearBody(); }

int MmsPart::Detach() {
    if (body_ && !body_owned_) {
        auto* copy = static_cast<std::uint8_t*>(engine_alloc(body_length_));
        if (!copy) return 0;
        std::memcpy(copy, body_, body_length_);
        body_ = copy;
        body_owned_ = 1;
    }
    for (fields_.reset_cursor(); !fields_.at_end(); fields_.advance()) {
        if (!AsField(fields_.current())->Detach()) return 0;
    }
    return 1;
}

void MmsPart::ForgetBorrowed() {
    if (body_ && !body_owned_) {
        body_ = nullptr;
        body_length_ = 0;
    }
}

std::uint16_t MmsPart::FieldCount() const {
    const std::uint32_t n = fields_.count();
    return static_cast<std::uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

MmsHeaderField* MmsPart::FieldAt(std::uint16_t index) {
    return fields_.seek(index) ? AsField(fields_.current()) : nullptr;
}

MmsHeaderField* MmsPart::Find(const char* name, bool remove) {
    if (!name) return nullptr;
    for (fields_.reset_cursor(); !fields_.at_end(); fields_.advance()) {
        MmsHeaderField* field = AsField(fields_.current());
        if (mms_strcasecmp(field->GetName(), name) == 0) {
            if (remove) fields_.remove_current(true);
            return field;
        }
    }
    return nullptr;
}

MmsHeaderField* MmsPart::FindField(const char* name) { return Find(name, false); }

MmsHeaderField* MmsPart::FindKind(const char* name, MmsFieldKind kind) {
    MmsHeaderField* field = Find(name, false);
    return field && field->Kind() == kind ? field : nullptr;
}

int MmsPart::AddField(MmsHeaderField* field) {
    if (!field) return 0;
    if (field->NameId() == MMS_FIELD_NONE) {
        delete field;
        return 0;
    }
    const std::uint32_t before = fields_.count();
    if (fields_.push_back(static_cast<EngineObject*>(field)) == before) {
        delete field;
        return 0;
    }
    for (fields_.reset_cursor(); !fields_.at_end(); fields_.advance()) {
        MmsHeaderField* other = AsField(fields_.current());
        if (other == field) break;
        if (other->NameId() == field->NameId()) {
            fields_.remove_current(true);
            break;
        }
    }
    return 1;
}

int MmsPart::RemoveField(const char* name) { return Find(name, true) ? 1 : 0; }

int MmsPart::AddNamed(const char* name, MmsHeaderField* field) {
    if (!field) return 0;
    if (!field->SetName(name)) {
        delete field;
        return 0;
    }
    return AddField(field);
}

const char* MmsPart::GetText(const char* name, const char** charset) {
    auto* field = static_cast<MmsTextField*>(FindKind(name, MmsFieldKind::Text));
    if (charset) *charset = field ? field->GetCharset() : nullptr;
    return field ? field->GetValue() : nullptr;
}

int MmsPart::SetText(const char* name, const char* text, const char* charset) {
    auto* field = new MmsTextField;
    if (!field) return 0;
    if ((text && !field->SetValue(text, true)) || (charset && !field->SetCharset(charset, true))) {
        delete field;
        return 0;
    }
    return AddNamed(name, field);
}

int MmsPart::GetNumber(const char* name, std::uint32_t& out) {
    auto* field = static_cast<MmsNumericField*>(FindKind(name, MmsFieldKind::Numeric));
    if (!field) return 0;
    out = field->Get();
    return 1;
}

int MmsPart::SetNumber(const char* name, std::uint32_t value) {
    auto* field = new MmsNumericField;
    if (!field) return 0;
    field->Set(value);
    return AddNamed(name, field);
}

MmsContentTypeField* MmsPart::GetContentType() {
    return static_cast<MmsContentTypeField*>(FindKind("Content-Type", MmsFieldKind::ContentType));
}

int MmsPart::SetContentType(MmsContentTypeField* field) { return AddNamed("Content-Type", field); }

int MmsPart::RemoveContentType() { return RemoveField("Content-Type"); }

MmsContentDispositionField* MmsPart::GetContentDisposition() {
    return static_cast<MmsContentDispositionField*>(FindKind("Content-Disposition", MmsFieldKind::ContentDisposition));
}

int MmsPart::SetContentDisposition(MmsContentDispositionField* field) {
    return AddNamed("Content-Disposition", field);
}

int MmsPart::RemoveContentDisposition() { return RemoveField("Content-Disposition"); }

bool MmsPart::HasMultipartType() {
    MmsContentTypeField* type = GetContentType();
    return type && type->GetType() && mms_strcasecmp(type->GetType(), "multipart") == 0;
}

int MmsPart::SetBody(const std::uint8_t* data, std::uint32_t length, int mode) {
    ClearBody();
    body_length_ = length;
    if (mode == MMS_BODY_COPY) {
        if (length == 0) return 1;
        auto* copy = static_cast<std::uint8_t*>(engine_alloc(length));
        if (!copy) {
            body_length_ = 0;
            return 0;
        }
        if (data) std::memcpy(copy, data, length);
        body_ = copy;
        body_owned_ = 1;
        return 1;
    }
    body_ = data;
    body_owned_ = mode == MMS_BODY_TAKE ? 1 : 0;
    if (!data) body_length_ = 0;
    return 1;
}

void MmsPart::ClearBody() {
    if (body_owned_) engine_free(const_cast<std::uint8_t*>(body_));
    body_ = nullptr;
    body_length_ = 0;
    body_owned_ = 0;
}

MmsMultipart* MmsPart::AsMultipart() { return multipart_ ? static_cast<MmsMultipart*>(this) : nullptr; }

// ---- Lists of parts ----

MmsPart* MmsPartList::At(std::uint32_t i) { return parts_.seek(i) ? AsPart(parts_.current()) : nullptr; }

bool MmsPartList::Insert(MmsPart* part, std::uint32_t i) {
    if (!part || i > parts_.count()) return false;
    const std::uint32_t before = parts_.count();
    parts_.seek(i);
    return parts_.insert_at_cursor(static_cast<EngineObject*>(part)) != before;
}

bool MmsPartList::Remove(std::uint32_t i) {
    if (parts_.seek(i)) parts_.remove_current(true);
    return true;
}

int MmsPartList::Detach() {
    for (parts_.reset_cursor(); !parts_.at_end(); parts_.advance()) {
        if (!AsPart(parts_.current())->Detach()) return 0;
    }
    return 1;
}

void MmsPartList::ForgetBorrowed() {
    for (parts_.reset_cursor(); !parts_.at_end(); parts_.advance()) AsPart(parts_.current())->ForgetBorrowed();
}

int MmsMultipart::Detach() {
    if (!MmsPart::Detach()) return 0;
    return children_.Detach();
}

void MmsMultipart::ForgetBorrowed() {
    MmsPart::ForgetBorrowed();
    children_.ForgetBorrowed();
}

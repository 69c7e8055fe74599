// The parts of MMS content: a body part with its header fields and body,
// the multipart part that holds other parts, and the owning list of parts
// that a multipart part and a message keep their parts in.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_header_fields.h"
#include "pointer_list.h"

class MmsMultipart;

// SetBody modes.
enum MmsBodyMode : int {
    MMS_BODY_COPY = 0,    // the octets are copied into a new owned body
    MMS_BODY_TAKE = 1,    // the engine-heap block becomes the owned body
    MMS_BODY_BORROW = 2,  // the octets stay someone else's (any other mode too)
};

class MmsPart : public EngineObject {
public:
    MmsPart() : MmsPart(false) {}
    // Releases an owned body and deletes the fields.
    ~MmsPart() override;

    // Makes the part independent of borrowed octets: a borrowed body becomes
    // an owned copy, then each field detaches, in order, stopping at the
    // first that fails. 1 on success, 0 when a copy could not be had.
    virtual int Detach();
    // Drops a borrowed body (nothing is released); an owned one is kept.
    virtual void ForgetBorrowed();

    // ---- Fields, in insertion order; names compare without regard to case.
    std::uint16_t FieldCount() const;
    // Null when out of range.
    MmsHeaderField* FieldAt(std::uint16_t index);
    MmsHeaderField* FindField(const char* name);
    // Takes the field in every case. A field named none of the field names
    // is deleted: 0. Otherwise the field goes to the end of the list and the
    // first field of the same name is deleted: 1; when the list cannot grow
    // the new field is deleted, the old one kept: 0.
    int AddField(MmsHeaderField* field);
    // Deletes the first field of that name: 1, or 0 when there is none.
    int RemoveField(const char* name);
    // The text of the first field of that name when it is a text field, else
    // null; charset (when not null) gets the field's character-set name or
    // null.
    const char* GetText(const char* name, const char** charset = nullptr);
    // A new text field with copies of text and charset (either may be
    // null), added with AddField: 0 on any failure.
    int SetText(const char* name, const char* text, const char* charset = nullptr);
    // 1 and the value when the first field of that name is a numeric field.
    int GetNumber(const char* name, std::uint32_t& out);
    int SetNumber(const char* name, std::uint32_t value);

    // ---- The part headers.
    MmsContentTypeField* GetContentType();
    // Names the field "Content-Type" and adds it; on failure it is deleted: 0.
    int SetContentType(MmsContentTypeField* field);
    int RemoveContentType();
    const char* GetContentId() { return GetText("Content-Id"); }
    int SetContentId(const char* text) { return SetText("Content-Id", text); }
    int RemoveContentId() { return RemoveField("Content-Id"); }
    MmsContentDispositionField* GetContentDisposition();
    int SetContentDisposition(MmsContentDispositionField* field);
    int RemoveContentDisposition();
    int GetContentDuration(std::uint32_t& out) { return GetNumber("Content-Duration", out); }
    int SetContentDuration(std::uint32_t value) { return SetNumber("Content-Duration", value); }
    int RemoveContentDuration() { return RemoveField("Content-Duration"); }
    const char* GetContentLocation() { return GetText("Content-Location"); }
    int SetContentLocation(const char* text) { return SetText("Content-Location", text); }
    int RemoveContentLocation() { return RemoveField("Content-Location"); }
    // True when the part has a content type whose type is "multipart"
    // (without regard to case).
    bool HasMultipartType();

    // ---- The body.
    std::uint32_t BodyLength() const { return body_length_; }
    const std::uint8_t* Body() const { return body_; }
    bool BodyOwned() const { return body_owned_ != 0; }
    // Releases the old body when it was owned, then by mode (MmsBodyMode).
    // Copying 0 octets leaves an empty, unowned body. 0 only when a copy
    // cannot be had: the body is then empty.
    int SetBody(const std::uint8_t* data, std::uint32_t length, int mode);
    void ClearBody();

    bool IsMultipart() const { return multipart_ != 0; }
    MmsMultipart* AsMultipart();

protected:
    explicit MmsPart(bool multipart);

private:
    MmsHeaderField* Find(const char* name, bool remove);
    MmsHeaderField* FindKind(const char* name, MmsFieldKind kind);
    int AddNamed(const char* name, MmsHeaderField* field);

    PointerList fields_;
    std::uint32_t body_length_ = 0;
    const std::uint8_t* body_ = nullptr;
    std::uint8_t body_owned_ = 0;
    std::uint8_t multipart_ = 0;
};

// Deletes a part through its virtual destructor: the deleter of every list
// of parts.
extern VirtualItemDeleter mms_part_deleter;

// An owning list of parts.
class MmsPartList {
public:
    MmsPartList() : parts_(true, &mms_part_deleter) {}

    std::uint32_t Count() const { return parts_.count(); }
    // Null when i >= Count().
    MmsPart* At(std::uint32_t i);
    // Takes the part before the i-th (at the end for i == Count()): true.
    // False when i > Count() or the list cannot grow; the part then stays
    // the caller's.
    bool Insert(MmsPart* part, std::uint32_t i);
    bool Append(MmsPart* part) { return Insert(part, Count()); }
    // Deletes the i-th part when there is one; true in every case.
    bool Remove(std::uint32_t i);
    // Detach on each part in order, stopping at the first that fails: 1, or
    // 0 at a failure.
    int Detach();
    void ForgetBorrowed();

private:
    PointerList parts_;
};

class MmsMultipart : public MmsPart {
public:
    MmsMultipart() : MmsPart(true) {}

    // The part itself, then each child in order, stopping at the first
    // that fails.
    int Detach() override;
    // The part itself, then every child.
    void ForgetBorrowed() override;

    std::uint32_t ChildCount() const { return children_.Count(); }
    MmsPart* Child(std::uint32_t i) { return children_.At(i); }
    bool InsertChild(MmsPart* part, std::uint32_t i) { return children_.Insert(part, i); }
    bool AppendChild(MmsPart* part) { return children_.Append(part); }
    bool RemoveChild(std::uint32_t i) { return children_.Remove(i); }
    MmsPartList& Children() { return children_; }

private:
    MmsPartList children_;
};

// Form pages from bytes: the bytes arrive as the body of an XHTML response
// (ISO-8859-1 and UTF-8) under the document root stand-in, the box tree is
// built, every slot of the form liaison interface is called on every
// control, every form is reset and submitted from each of its controls, and
// every request that a submission leaves at the root must read back: a
// query or URL-encoded body of escaped pairs, or a multipart body framed by
// its boundary. A body that does not is a fault (abort).
#pragma once

#include <cstddef>
#include <cstdint>

void xhtml_forms_fuzz_one(const std::uint8_t* data, std::size_t size);
// How many submitted requests have been read back so far (for the seed replay).
std::size_t xhtml_forms_fuzz_checked();

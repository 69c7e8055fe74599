// The completion of a WMLScript signText request: once the WIM has signed,
// the SignedContent bytes (signature, signer information, content
// information, authenticated attribute) go to the requester.
#include <cstring>

#include "WimInterfaceKeys.h"
#include "WimServerCalls.h"
#include "host/fatal.h"
#include "wim_pemba.h"
#include "wimi_ds.h"

namespace {

WimiReqNode* g_signtext = nullptr;

// Ends the request: the signer certificate (if one is held) and the sign
// request are freed, the node removed, and the requester told the status.
void End(WimiReqNode* node, std::uint16_t status, std::uint8_t* signerInfo = nullptr) {
    wim_pemba_free(signerInfo);
    auto* request = static_cast<WimiSignRequest*>(node->data);
    node->data = nullptr;
    wimi_sign_request_free(request);
    const std::uint32_t id = node->requestId;
    const WimiReqCallback callback = node->callback;
    wimi_req_remove(&g_signtext, node);
    if (callback) callback(id, status, 0, nullptr);
}

void Put16(std::uint8_t*& out, std::uint32_t value) {
    *out++ = static_cast<std::uint8_t>(value >> 8);
    *out++ = static_cast<std::uint8_t>(value);
}

}  // namespace

WimiReqNode** wimi_ds_signtext_list() { return &g_signtext; }

void wimi_sign_request_free(WimiSignRequest* request) {
    if (!request) return;
    wim_pemba_free_sub_record(&request->content);
    wim_pemba_free(request->signature);
    wim_pemba_free(request->contentDigest);
    wim_pemba_free(request->attribute);
    wim_pemba_free(request->keyHash);
    wim_pemba_free(request);
}

void wimi_ds_signtext_list_clear() {
    while (g_signtext) {
        WimiReqNode* node = g_signtext;
        wimi_sign_request_free(static_cast<WimiSignRequest*>(node->data));
        node->data = nullptr;
        wimi_req_remove(&g_signtext, node);
    }
}

void wimi_ds_signature_cb(std::uint32_t requestId, std::uint16_t status, std::uint16_t signatureLength,
                          std::uint8_t* signature) {
    WimiReqNode* node = wimi_req_find(&g_signtext, requestId);
    if (!HOST_CHECK(node != nullptr)) {
        wim_pemba_free(signature);
        return;
    }
    if (status == WIMI_DS_PENDING) {
        wim_pemba_free(signature);
        return;
    }
    auto* request = static_cast<WimiSignRequest*>(node->data);
    if (status != WIMI_DS_OK || !signature || signatureLength == 0 || !request) {
        wim_pemba_free(signature);
        End(node, status == WIMI_DS_OK ? WIMI_DS_FAILED : status);
        return;
    }
    wim_pemba_free(request->signature);
    request->signature = signature;
    request->signatureLength = signatureLength;

    const std::uint8_t* keyReference = request->content ? request->content->keyReference : nullptr;
    if (request->options & WIMI_SIGN_OPTION_KEY_HASH) {
        std::uint16_t length = 0;
        std::uint8_t* hash = keyReference ? wimi_key_hash_get(keyReference, &length) : nullptr;
        if (!hash || length != 20) {
            wim_pemba_free(hash);
            End(node, WIMI_DS_MISSING);
            return;
        }
        wim_pemba_free(request->keyHash);
        request->keyHash = hash;
        request->keyHashLength = static_cast<std::uint8_t>(length);
    }
    if (!(request->options & WIMI_SIGN_OPTION_CERTIFICATE)) {
        wimi_ds_signed_content_build(requestId, WIMI_DS_OK, 0, 0, nullptr);
        return;
    }
    auto* reference = keyReference
                          ? static_cast<std::uint8_t*>(wim_pemba_memdup(keyReference, WIMI_KEY_REFERENCE_SIZE))
                          : nullptr;
    if (!reference) {
        End(node, keyReference ? WIMI_DS_NO_MEMORY : WIMI_DS_MISSING);
        return;
    }
    std::uint8_t kind = 0;
    std::uint8_t* certificate = nullptr;
    std::uint16_t length = 0;
    const std::uint16_t answer =
        wim_signer_cert_get(requestId, reference, wimi_ds_signed_content_build, &kind, &certificate, &length);
    if (answer == 0)
        wimi_ds_signed_content_build(requestId, WIMI_DS_OK, kind, length, certificate);
    else if (answer != WIMI_DS_PENDING)
        End(node, answer, certificate);
}

void wimi_ds_signed_content_build(std::uint32_t requestId, std::uint16_t error, std::uint8_t signerInfoType,
                                  std::uint16_t signerInfoLength, std::uint8_t* signerInfo) {
    WimiReqNode* node = wimi_req_find(&g_signtext, requestId);
    if (!HOST_CHECK(node != nullptr)) {
        wim_pemba_free(signerInfo);
        return;
    }
    auto* request = static_cast<WimiSignRequest*>(node->data);
    if (error != WIMI_DS_OK) {
        End(node, error, signerInfo);
        return;
    }
    if (!request || !request->signature) {
        End(node, WIMI_DS_FAILED, signerInfo);
        return;
    }
    const bool withCertificate = request->options & WIMI_SIGN_OPTION_CERTIFICATE;
    const bool withKeyHash = request->options & WIMI_SIGN_OPTION_KEY_HASH;
    const bool withContent = request->options & WIMI_SIGN_OPTION_CONTENT;

    // The signer information's parts.
    std::uint8_t certificateType = 0;
    std::uint32_t certificateHeader = 0;  // type byte and length bytes
    if (withCertificate) {
        if (!signerInfo || signerInfoLength == 0) {
            End(node, WIMI_DS_MISSING, signerInfo);
            return;
        }
        switch (signerInfoType) {
        case WIMI_SIGNER_X509: certificateType = 3; certificateHeader = 3; break;
        case WIMI_SIGNER_WTLS: certificateType = 2; certificateHeader = 1; break;
        case WIMI_SIGNER_X968: certificateType = 4; certificateHeader = 3; break;
        case WIMI_SIGNER_URL:
            if (signerInfoLength >= 256) {
                End(node, WIMI_DS_MISSING, signerInfo);
                return;
            }
            certificateType = 5;
            certificateHeader = 2;
            break;
        default: End(node, WIMI_DS_MISSING, signerInfo); return;
        }
    }
    if (withKeyHash && (!request->keyHash || request->keyHashLength != 20)) {
        End(node, WIMI_DS_MISSING, signerInfo);
        return;
    }
    std::uint8_t attributeType = 0;
    std::uint32_t attributeBytes = 0;
    if (request->attributeLength == 13) {
        attributeType = 1;
        attributeBytes = 12;  // the UTCTime's zone letter dropped
    } else if (request->attributeLength == 8) {
        attributeType = 2;
        attributeBytes = 8;
    }
    if (!attributeType || !request->attribute) {
        End(node, WIMI_DS_FAILED, signerInfo);
        return;
    }
    const WimiSignContent* content = request->content;
    const std::uint32_t contentLength = withContent && content ? content->contentLength : 0;
    if (withContent && contentLength && !content->content) {
        End(node, WIMI_DS_FAILED, signerInfo);
        return;
    }
    const std::uint32_t signerLength =
        (withCertificate ? certificateHeader + signerInfoLength : 0) + (withKeyHash ? 21 : 0);
    if (signerLength > 0xFFFF) {
        End(node, WIMI_DS_FAILED, signerInfo);
        return;
    }
    const std::uint32_t total =
        12 + request->signatureLength + signerLength + (withContent ? 2 + contentLength : 0) + attributeBytes;
    auto* buffer = static_cast<std::uint8_t*>(wim_pemba_malloc(total));
    if (!buffer) {
        End(node, WIMI_DS_NO_MEMORY, signerInfo);
        return;
    }

    std::uint8_t* out = buffer;
    *out++ = 1;  // version
    *out++ = 1;  // signature algorithm
    Put16(out, request->signatureLength);
    std::memcpy(out, request->signature, request->signatureLength);
    out += request->signatureLength;
    wim_pemba_free_clear(&request->signature);
    Put16(out, signerLength);
    if (withCertificate) {
        *out++ = certificateType;
        if (certificateHeader == 3) Put16(out, signerInfoLength);
        if (certificateHeader == 2) *out++ = static_cast<std::uint8_t>(signerInfoLength);
        std::memcpy(out, signerInfo, signerInfoLength);
        out += signerInfoLength;
        wim_pemba_free(signerInfo);
        signerInfo = nullptr;
    }
    if (withKeyHash) {
        *out++ = 1;
        std::memcpy(out, request->keyHash, 20);
        out += 20;
        wim_pemba_free_clear(&request->keyHash);
    }
    *out++ = request->contentType;
    *out++ = 0;
    *out++ = request->charset;
    *out++ = withContent ? 1 : 0;
    if (withContent) {
        Put16(out, contentLength);
        if (contentLength) std::memcpy(out, content->content, contentLength);
        out += contentLength;
    }
    *out++ = attributeType == 1 ? 13 : 9;
    *out++ = attributeType;
    std::memcpy(out, request->attribute, attributeBytes);
    out += attributeBytes;
    wim_pemba_free_clear(&request->attribute);
    wim_pemba_free_sub_record(&request->content);
    wim_pemba_free(signerInfo);

    node->data = nullptr;
    wimi_sign_request_free(request);
    const WimiReqCallback callback = node->callback;
    wimi_req_remove(&g_signtext, node);
    if (callback)
        callback(requestId, WIMI_DS_OK, total, buffer);
    else
        wim_pemba_free(buffer);
}

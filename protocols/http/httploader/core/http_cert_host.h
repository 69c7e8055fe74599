// Whether a TLS server's certificate names the host of the URL it was
// reached by: the certificate's host identity (its subject alternative DNS
// names and IP addresses, or else its subject's common names) against the
// host, case ignored, without wildcards. The connection filter asks the
// user when it does not.
#pragma once

struct CertObject;

// True when one of the certificate's names is `host` (an IP address in the
// brackets of a URL too). `firstName`, when given, receives a copy of the
// certificate's first name as text (an IP address in its printed form;
// empty when it has none), to be freed by the caller with HTTP_Str_Free.
bool HTTP_Core_CertificateNamesHost(CertObject* cert, const char* host, char** firstName);

#pragma once
// Hooks the server-certificate policy into the TLS context that libcurl makes
// for each connection (CURLOPT_SSL_CTX_FUNCTION).
#include <curl/curl.h>

namespace net::detail {

CURLcode InstallServerCertificateCheck(CURL* curl, void* ssl_ctx, void* user);

}  // namespace net::detail

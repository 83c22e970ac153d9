#pragma once
// A League client connection after a WebSocket upgrade: the event stream.
// It runs on the connection's own thread and io_context, as every request
// does, over the same plain or TLS stream.
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <string>

#include "stream_peer.h"

namespace sim {

using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

// Completes the upgrade (answering `subprotocol` when not empty), then serves
// the stream until it closes. `socketHandle` is the connection's socket.
template <class Stream>
void serveWebSocket(boost::asio::io_context& context, Stream& stream, const UpgradeRequest& request,
                    const std::string& subprotocol, const StreamHandlers& handlers, int socketHandle);

extern template void serveWebSocket(boost::asio::io_context&, boost::beast::tcp_stream&, const UpgradeRequest&,
                                    const std::string&, const StreamHandlers&, int);
extern template void serveWebSocket(boost::asio::io_context&, boost::beast::ssl_stream<boost::beast::tcp_stream>&,
                                    const UpgradeRequest&, const std::string&, const StreamHandlers&, int);

}  // namespace sim

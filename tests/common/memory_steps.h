#pragma once
// Runs each step of the server's exchange on the context of a Beast stream in
// memory: the bytes are all there or the stream is closed, so no step waits
// and the deadline never matters. For tests and fuzz targets of the exchange.
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <cstddef>

struct MemorySteps {
  boost::asio::io_context& context;
  template <class Start>
  boost::beast::error_code runStep(std::chrono::steady_clock::time_point, Start start) {
    boost::beast::error_code result = boost::asio::error::would_block;
    start([&](boost::beast::error_code error, std::size_t) { result = error; });
    context.restart();
    context.run();
    return result;
  }
};

// Downloads the service's initialization texts (GET "/initialization/get.json" with the
// running version as "ver").
//
// Owner: InitializeInfo, one request per download; made with std::make_shared.
// Threads: execute() and cancel() on the main thread; the completion runs once, later,
// on the main queue.
#pragma once

#include "vellumcrate/VellumcrateInitialization.h"
#include "vellumcrate/VellumcrateRequest.h"

class VellumcrateGetInitializationRequest : public VellumcrateRequest {
public:
    VellumcrateGetInitializationRequest() = default;

    void execute(Completion<Initialization> completion);

private:
    void parseInitialization(const std::string& title, const Completion<Initialization>& completion,
                             const std::optional<JSON>& json, const std::optional<StorageError>& error);
};

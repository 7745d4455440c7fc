#include "services/evernote/EDAMClients.h"

#include "services/evernote/THTTPClient.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>

#include <algorithm>

namespace {

using apache::thrift::protocol::TList;
using apache::thrift::protocol::TMap;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TSet;
using apache::thrift::protocol::TType;

// The binary protocol over the note service's transport, which never lets a count in the reply
// decide what is allocated: every element of a list, set or map counts as at least one byte of
// what is left of the reply (a record takes at least its closing byte, where the library counts
// none), and no container holds more elements than the service ever sends.
class EDAMBinaryProtocol final : public apache::thrift::protocol::TBinaryProtocolT<THTTPClient> {
public:
    // The service keeps at most 250 notebooks, 1,000 resources and 100 tags to a note.
    static constexpr int32_t containerLimit = 10'000;

    explicit EDAMBinaryProtocol(std::shared_ptr<THTTPClient> transport)
        : TBinaryProtocolT(std::move(transport), noStringLimit, containerLimit, strictRead, strictWrite)
    {
    }

    void checkReadBytesAvailable(TSet& set) override { requireBytes(set.size_, leastBytes(set.elemType_)); }
    void checkReadBytesAvailable(TList& list) override { requireBytes(list.size_, leastBytes(list.elemType_)); }
    void checkReadBytesAvailable(TMap& map) override { requireBytes(map.size_, leastBytes(map.keyType_) + leastBytes(map.valueType_)); }

private:
    // Strings are checked against the reply as they are read; the service speaks the old,
    // unversioned form.
    static constexpr int32_t noStringLimit = 0;
    static constexpr bool strictRead = false;
    static constexpr bool strictWrite = false;

    int64_t leastBytes(TType type) { return std::max(1, getMinSerializedSize(type)); }

    void requireBytes(int64_t count, int64_t bytesEach)
    {
        if (count * bytesEach > static_cast<int64_t>(trans_->bytesLeft()))
            throw TProtocolException(TProtocolException::SIZE_LIMIT, "The reply is too short for the number of elements it announces");
    }
};

}

std::shared_ptr<apache::thrift::protocol::TProtocol> EDAMClients::protocolForURL(const std::string& url)
{
    return std::make_shared<EDAMBinaryProtocol>(std::make_shared<THTTPClient>(url));
}

std::unique_ptr<EDAMUserStoreClient> EDAMClients::userStore(const std::string& url)
{
    return std::make_unique<EDAMUserStoreClient>(protocolForURL(url));
}

std::unique_ptr<EDAMNoteStoreClient> EDAMClients::noteStore(const std::string& url)
{
    return std::make_unique<EDAMNoteStoreClient>(protocolForURL(url));
}

#include "support/HttpForm.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using namespace brenzo::testing;

TEST(HttpFormTest, FormsAndQueriesKeepOrderAndDecode)
{
    auto pairs = decodeForm("status=caf%C3%A9+au+lait&empty=&flag&&status=second%2B1");
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0], std::make_pair(std::string("status"), std::string("caf\xC3\xA9 au lait")));
    EXPECT_EQ(pairs[1], std::make_pair(std::string("empty"), std::string()));
    EXPECT_EQ(pairs[2], std::make_pair(std::string("flag"), std::string()));
    EXPECT_EQ(formValue(pairs, "status"), "caf\xC3\xA9 au lait");
    EXPECT_EQ(pairs[3].second, "second+1");
    EXPECT_FALSE(formValue(pairs, "missing"));

    EXPECT_EQ(formValue(decodeQuery("?ll=1.5%2C2&q=a+b"), "ll"), "1.5,2");
    EXPECT_EQ(formValue(decodeQuery("?ll=1.5%2C2&q=a+b"), "q"), "a b");
    EXPECT_THROW(decodeForm("bad=%E"), std::invalid_argument);
    EXPECT_THROW(decodeQuery("bad=%zz"), std::invalid_argument);
}

TEST(HttpFormTest, BasicAuthorization)
{
    // "user@example.com:pa:ss word"
    auto credentials = decodeBasicAuthorization("basic dXNlckBleGFtcGxlLmNvbTpwYTpzcyB3b3Jk");
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->user, "user@example.com");
    EXPECT_EQ(credentials->password, "pa:ss word");
    // "u:" with padding
    credentials = decodeBasicAuthorization("Basic dTo=");
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->user, "u");
    EXPECT_EQ(credentials->password, "");
    EXPECT_FALSE(decodeBasicAuthorization("Bearer dTo="));
    EXPECT_FALSE(decodeBasicAuthorization("Basic dXNlcg=="));
    EXPECT_FALSE(decodeBasicAuthorization("Basic !!!!"));
}

TEST(HttpFormTest, MultipartBodies)
{
    std::string body = "--B\r\nContent-Disposition: form-data; name=\"media\"; filename=\"upload.jpg\"\r\nContent-Type: image/jpg\r\n\r\n"
                       "\xFF\xD8\r\n-B\r\n\r\n--B\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nhello\r\n--B--\r\n";
    auto parts = decodeMultipart(body, "B");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "media");
    EXPECT_EQ((*parts)[0].filename, "upload.jpg");
    EXPECT_EQ((*parts)[0].contentType, "image/jpg");
    EXPECT_EQ((*parts)[0].body, "\xFF\xD8\r\n-B\r\n");
    EXPECT_EQ((*parts)[0].headers.size(), 2u);
    ASSERT_TRUE(findPart(*parts, "message"));
    EXPECT_EQ(findPart(*parts, "message")->body, "hello");
    EXPECT_FALSE(findPart(*parts, "message")->filename);

    EXPECT_FALSE(decodeMultipart(body.substr(0, body.find("--B--")), "B"));
    EXPECT_FALSE(decodeMultipart("--B\r\nContent-Disposition: form-data; name=\"x\"\r\n--B--", "B"));
    EXPECT_TRUE(decodeMultipart("--B--\r\n", "B"));
    EXPECT_FALSE(decodeMultipart("preamble--B--", "B"));
}

TEST(HttpFormTest, LoopbackRequestsCarryParsedParts)
{
    LoopbackServer server;
    server.post("/upload", [](const LoopbackRequest&, LoopbackResponse& response) { response.status = 200; });
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    httplib::MultipartFormDataItems items {
        { "media", std::string("\x00\x01jpeg", 6), "upload.jpg", "image/jpg" },
        { "message", "hello there", "", "" },
    };
    ASSERT_TRUE(client.Post("/upload", items));
    auto recorded = server.lastRequest();
    ASSERT_TRUE(recorded);
    auto* media = findPart(recorded->parts, "media");
    ASSERT_TRUE(media);
    EXPECT_EQ(media->body, std::string("\x00\x01jpeg", 6));
    EXPECT_EQ(media->filename, "upload.jpg");
    EXPECT_EQ(media->contentType, "image/jpg");
    ASSERT_TRUE(findPart(recorded->parts, "message"));
    EXPECT_EQ(findPart(recorded->parts, "message")->body, "hello there");
}

}

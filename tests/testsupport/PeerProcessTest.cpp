#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "support/PeerProcess.h"
#include "support/TestSupport.h"

using testsupport::PeerProcess;

TEST(PeerProcessTest, StartsAProgramFromThePathWithoutTheCaBundle)
{
    const char* previous = std::getenv("AWS_CA_BUNDLE");
    const std::string previousValue = previous ? previous : "";
    setenv("AWS_CA_BUNDLE", "/nonexistent/ca.pem", 1);
    setenv("QUILLMERE_PEER_PROBE", "kept", 1);
    PeerProcess peer;
    const bool started = peer.start("sh", {"-c", "echo 4321; echo \"[$AWS_CA_BUNDLE][${AWS_CA_BUNDLE+set}][$QUILLMERE_PEER_PROBE]\"; exec sleep 30"});
    unsetenv("QUILLMERE_PEER_PROBE");
    if (previous)
        setenv("AWS_CA_BUNDLE", previousValue.c_str(), 1);
    else
        unsetenv("AWS_CA_BUNDLE");
    ASSERT_TRUE(started);
    EXPECT_EQ(peer.port(), 4321);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return peer.output().find('\n') != std::string::npos; }));
    EXPECT_EQ(peer.output(), "[][][kept]\n");
    EXPECT_TRUE(peer.isRunning());
    peer.stop();
    EXPECT_FALSE(peer.isRunning());
}

TEST(PeerProcessTest, AMissingProgramFailsToStart)
{
    PeerProcess peer;
    EXPECT_FALSE(peer.start("quillmere-no-such-peer", {}, std::chrono::seconds(5)));
    EXPECT_FALSE(peer.start("/nonexistent/peer", {}, std::chrono::seconds(5)));
    EXPECT_FALSE(peer.isRunning());
}

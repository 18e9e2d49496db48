#include <gtest/gtest.h>

#include "support/PeerProcess.h"

TEST(PeerProcess, ReadsThePortAndStopsThePeer)
{
    testsupport::PeerProcess peer;
    ASSERT_TRUE(peer.start("node", {"-e", "const s=require('net').createServer().listen(0,'127.0.0.1',"
                                          "()=>console.log(s.address().port))"}));
    EXPECT_GT(peer.port(), 0);
    EXPECT_TRUE(peer.isRunning());
    peer.stop();
    EXPECT_FALSE(peer.isRunning());
}

TEST(PeerProcess, FailsWhenThePeerExitsWithoutAPort)
{
    testsupport::PeerProcess peer;
    EXPECT_FALSE(peer.start("node", {"-e", "console.log('no port here')"}));
}

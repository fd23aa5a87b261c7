#include "server/documents/fetch_policy.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QString>

#include <vector>

using namespace tarvex::server;

namespace {

struct AddressCase {
    const char* address;
    bool publicOnly;
    bool allowPrivate;
};

TEST(IsAllowedTarget, RefusesNonPublicAddresses) {
    const std::vector<AddressCase> cases = {
        {"8.8.8.8", true, true},
        {"1.1.1.1", true, true},
        {"172.32.0.1", true, true},
        {"172.15.255.255", true, true},
        {"100.63.255.255", true, true},
        {"100.128.0.0", true, true},
        {"127.0.0.1", false, true},
        {"127.255.255.254", false, true},
        {"10.1.2.3", false, true},
        {"172.16.0.1", false, true},
        {"172.31.255.255", false, true},
        {"192.168.1.1", false, true},
        {"169.254.169.254", false, true},
        {"100.64.0.1", false, true},
        {"192.0.2.10", false, true},
        {"198.18.0.1", false, true},
        {"0.0.0.0", false, false},
        {"0.1.2.3", false, false},
        {"224.0.0.1", false, false},
        {"239.255.255.250", false, false},
        {"240.0.0.1", false, false},
        {"255.255.255.255", false, false},
        {"2001:4860::8888", true, true},
        {"2606:4700::1111", true, true},
        {"::1", false, true},
        {"::", false, false},
        {"fe80::1", false, true},
        {"fc00::1", false, true},
        {"fd12:3456::1", false, true},
        {"fec0::1", false, true},
        {"2001:db8::1", false, true},
        {"ff02::1", false, false},
        {"::ffff:127.0.0.1", false, true},
        {"::ffff:10.0.0.1", false, true},
        {"::ffff:169.254.169.254", false, true},
        {"::ffff:0.0.0.0", false, false},
        {"::ffff:8.8.8.8", true, true},
        {"::127.0.0.1", false, true},
        {"64:ff9b::a00:1", false, true},
        {"64:ff9b::808:808", true, true},
        {"2002:7f00:1::1", false, true},
        {"2002:808:808::1", true, true},
    };
    for (const AddressCase& c : cases) {
        const QHostAddress address(QString::fromLatin1(c.address));
        ASSERT_FALSE(address.isNull()) << c.address;
        EXPECT_EQ(isAllowedTarget(address, FetchPolicy::PublicOnly), c.publicOnly) << c.address;
        EXPECT_EQ(isAllowedTarget(address, FetchPolicy::AllowPrivate), c.allowPrivate) << c.address;
    }
    EXPECT_FALSE(isAllowedTarget(QHostAddress(), FetchPolicy::AllowPrivate));
    EXPECT_FALSE(isAllowedTarget(QHostAddress(QHostAddress::Any), FetchPolicy::AllowPrivate));
}

}  // namespace

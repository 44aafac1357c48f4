/*
 * Pins the exact bucket names, paths, messages and host verdicts that the output and staging
 * helpers return. The tests work on plain strings, with no bucket, network or file involved.
 * Expected texts are spelled out in full, so a change of wording or of the reduction rules shows
 * up here first. Tables pair an input with its expected result, and a loop checks the cases one
 * after another.
 */
#include "cli/custom/ai/run/output_mount.h"

#include <gtest/gtest.h>

#include "cli/errors/exit_code.h"

namespace tarvix::airun {
namespace {

TEST(OutputMountTest, BucketNames) {
  EXPECT_EQ(managedRunBucketName(kRunBucketPrefix, "project-e00ABC"), "tarvix-run-project-e00abc");
  EXPECT_EQ(managedRunBucketName(kStageBucketPrefix, "project-e00ABC"), "tarvix-stage-project-e00abc");
  // The "_" inside the ID becomes "-", while nothing of the "." and "é" is left at the end, where
  // a "-" may not stand.
  EXPECT_EQ(managedRunBucketName(kRunBucketPrefix, "a_b.é"), "tarvix-run-a-b");
  // Without an ID even the prefix loses its own final "-".
  EXPECT_EQ(managedRunBucketName(kRunBucketPrefix, ""), "tarvix-run");
  // 70 characters: cut to 63, no trailing "-".
  const std::string longID = std::string(51, 'a') + "-" + std::string(18, 'b');
  // The prefix takes 11 characters and the run of "a" 51, so the ID's "-" is character 63. The cut
  // ends right on it, and trimming leaves 62.
  const std::string name = managedRunBucketName(kRunBucketPrefix, longID);
  EXPECT_EQ(name, "tarvix-run-" + std::string(51, 'a'));
  EXPECT_LE(name.size(), 63u);
  // 13 characters of prefix and 70 of ID are cut to 63 with no "-" at the cut, so the full length
  // stays.
  EXPECT_EQ(managedRunBucketName(kStageBucketPrefix, std::string(70, 'x')).size(), 63u);
}

TEST(OutputMountTest, Paths) {
  EXPECT_EQ(runOutputSourcePath("Train run!"), "runs/train-run/");
  // Nothing usable is left of the dots, as with the empty name below, so the segment falls back to
  // "run".
  EXPECT_EQ(runOutputSourcePath("..."), "runs/run/");
  EXPECT_EQ(runOutputSourcePath("a.b_c"), "runs/a.b_c/");
  EXPECT_EQ(runOutputSourcePath(""), "runs/run/");
}

TEST(OutputMountTest, ManualOutput) {
  struct Case {
    const char* value;
    const char* source;
    const char* path;
    const char* display;
    const char* volume;  // empty: not an S3 mount
  };
  // The scheme is matched in any case and written back in lower case, while the bucket keeps its
  // spelling. A final "/" stays in Source but not in Display or the volume string. Only the plain
  // bucket name gets a path made from the job name.
  for (const Case& c : {
           Case{"S3://Bucket", "s3://Bucket", "", "s3://Bucket", "s3://Bucket:/outputs:rw"},
           Case{"s3://bucket/", "s3://bucket/", "", "s3://bucket", "s3://bucket:/outputs:rw"},
           Case{"my-bucket", "my-bucket", "runs/train-run/", "my-bucket/runs/train-run/", ""},
       }) {
    auto m = manualRunOutput(c.value, "Train run!");
    ASSERT_TRUE(m.ok()) << c.value << ": " << m.error().Message();
    EXPECT_EQ(m->Source, c.source);
    EXPECT_EQ(m->SourcePath, c.path);
    EXPECT_EQ(m->Display, c.display);
    EXPECT_FALSE(m->Managed);
    // The std::string makes this a comparison of text; two char pointers would be compared by
    // address.
    EXPECT_EQ(runOutputNeedsVolumeParsing(&*m), std::string(c.volume) != "") << c.value;
    if (std::string(c.volume) != "") EXPECT_EQ(runOutputVolumeString(*m), c.volume);
  }
  for (const char* bad : {"s3://bucket/prefix", "s3://bucket?x=1", "s3://bucket#f", "s3://"}) {
    auto m = manualRunOutput(bad, "x");
    ASSERT_FALSE(m.ok()) << bad;
    EXPECT_EQ(m.error().Message(),
              std::string("--output accepts an S3 bucket URI only (s3://BUCKET); object prefixes are not supported: \"") +
                  bad + "\"");
    EXPECT_EQ(clierrors::ExitCode(m.error()), 3);
  }
  EXPECT_FALSE(runOutputNeedsVolumeParsing(nullptr));
}

TEST(OutputMountTest, AppendEnvIfMissing) {
  EXPECT_EQ(appendEnvIfMissing({"TARVIX_OUTPUT_DIR=/data/out"}, "TARVIX_OUTPUT_DIR=/outputs"),
            std::vector<std::string>{"TARVIX_OUTPUT_DIR=/data/out"});
  // A bare name without "=" counts as an entry of that name too.
  EXPECT_EQ(appendEnvIfMissing({"TARVIX_OUTPUT_DIR"}, "TARVIX_OUTPUT_DIR=/outputs"),
            std::vector<std::string>{"TARVIX_OUTPUT_DIR"});
  EXPECT_EQ(appendEnvIfMissing({"A=1"}, "TARVIX_OUTPUT_DIR=/outputs"),
            (std::vector<std::string>{"A=1", "TARVIX_OUTPUT_DIR=/outputs"}));
}

TEST(OutputMountTest, StagingHostStaysOnThePlatform) {
  EXPECT_EQ(platformDomain("api.tarvix.cloud"), "tarvix.cloud");
  // The port is dropped before the last two labels are taken.
  EXPECT_EQ(platformDomain("api.eu.tarvix.cloud:443"), "tarvix.cloud");
  // The verdict selects the expected message. kOutside means the text before the first ":" already
  // fails, even with a valid port after it, as in "evil.example:443". kNoPort means the host
  // passes and the rest is no port.
  enum Verdict { kTaken, kOutside, kNoPort };
  struct Case {
    const char* host;
    Verdict verdict;
  };
  for (const Case& c : {
           Case{"storage.eu-north1.tarvix.cloud", kTaken},
           Case{"tarvix.cloud", kTaken},
           Case{"Storage.Tarvix.Cloud", kTaken},
           Case{"storage.tarvix.cloud:8443", kTaken},
           Case{"storage.tarvix.cloud:1", kTaken},
           Case{"storage.tarvix.cloud:65535", kTaken},
           Case{"evil.example", kOutside},
           Case{"evil.example:443", kOutside},
           Case{"tarvix.cloud.evil.example", kOutside},
           Case{"eviltarvix.cloud", kOutside},
           Case{"user@storage.tarvix.cloud", kOutside},
           Case{"user:pw@storage.tarvix.cloud", kOutside},
           Case{"storage.tarvix.cloud/path", kOutside},
           Case{"storage.tarvix.cloud?x=1", kOutside},
           Case{"127.0.0.1", kOutside},
           Case{"127.0.0.1:443", kOutside},
           Case{"[::1]", kOutside},
           Case{"[::1]:443", kOutside},
           Case{"a..tarvix.cloud", kOutside},
           Case{"storage.tarvix.cloud:", kNoPort},
           Case{"storage.tarvix.cloud:0", kNoPort},
           Case{"storage.tarvix.cloud:65536", kNoPort},
           Case{"storage.tarvix.cloud:070000", kNoPort},
           Case{"storage.tarvix.cloud:08443", kNoPort},
           Case{"storage.tarvix.cloud:x", kNoPort},
           Case{"storage.tarvix.cloud:+443", kNoPort},
           Case{"storage.tarvix.cloud:8443@evil.example", kNoPort},
           Case{"storage.tarvix.cloud:8443/path", kNoPort},
           Case{"storage.tarvix.cloud:8443?x=1", kNoPort},
           Case{"storage.tarvix.cloud:443:443", kNoPort},
       }) {
    Error err = checkStagingHost("tarvix-stage-p", c.host, "tarvix.cloud");
    const std::string host = c.host;
    const std::string named = "staging bucket \"tarvix-stage-p\" names storage endpoint \"" + host + "\" ";
    switch (c.verdict) {
      case kTaken:
        EXPECT_FALSE(err) << c.host << ": " << err.Message();
        break;
      case kOutside:
        ASSERT_TRUE(err) << c.host;
        EXPECT_EQ(err.Message(), named + "outside tarvix.cloud");
        break;
      case kNoPort:
        ASSERT_TRUE(err) << c.host;
        // The message quotes everything after the first ":", so "storage.tarvix.cloud:443:443"
        // reports "443:443" and a lone ":" reports an empty port.
        EXPECT_EQ(err.Message(), named + "whose port \"" + host.substr(host.find(':') + 1) +
                                     "\" is not a number from 1 to 65535 without leading zeros");
        break;
    }
  }
}

}  // namespace
}  // namespace tarvix::airun

/*
 * Drives the HTTP client over real loopback sockets and checks the three outcomes a request can
 * have: a good reply, an HTTP error and a network error. The servers run on threads of their own,
 * while the client advances only when the test's thread polls it. Plain tests poll through a small
 * loop; the fixture tests instead run engine frames, where a pump component polls the installed
 * client and a coroutine waits for the reply. A test's server is declared ahead of anything that
 * sends to it, so its port is known before the first request.
 */
#include "platform/net/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"

namespace voltrix {
namespace {

using Clock = std::chrono::steady_clock;

/// A loopback web server on its own thread, with the handlers a test gives it.
class LocalServer {
 public:
  // Routes are registered before the listening thread exists, so no request can arrive ahead of
  // its handler. The constructor returns only once the server runs, so a test can neither send to
  // nor stop a loop that has not started.
  explicit LocalServer(std::function<void(httplib::Server&)> routes) {
    routes(server);
    // One request per connection, so stopping never waits out a client's idle keep-alive.
    server.set_keep_alive_max_count(1);
    // The system picks a free port, so tests running side by side do not collide. The port is
    // stored before the thread starts and does not change afterwards.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    // Stopping comes first because the thread's listening call returns only after it; joining
    // first would wait forever.
    server.stop();
    thread.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

 private:
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

/// A socket that listens but never accepts or answers: a server that has hung.
class SilentListener {
 public:
  // The port is left at 0, so bind picks a free one and getsockname reads it back in network byte
  // order. Because the socket listens, the kernel completes the connection by itself: the client
  // connects, sends, and then waits for a reply that does not come.
  SilentListener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/daily"; }

 private:
  int fd = -1;
  int port = 0;
};

/// A loopback port that nothing listens on.
int ClosedPort() {
  // Binding to port 0 reserves an unused port just long enough to learn its number. The socket
  // never listens, so a connection to that port is refused rather than left hanging.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

/// Polls until the request is done or `seconds` of real time pass.
bool PollUntilDone(HttpClient& client, const HttpRequest& request, double seconds = 10) {
  // The steady clock keeps the limit right even if the system time is changed meanwhile.
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!request.Done() && Clock::now() < end) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Done is asked again rather than reporting how the loop ended, so a request that finishes in
  // the last Poll still counts. A request already done returns true without a Poll.
  return request.Done();
}

// Separators inside a value must be escaped or the server would split it: "x&y=z" becomes
// x%26y%3Dz, while the '&' between two fields stays bare. Text is escaped byte by byte, so the two
// UTF-8 bytes of "ë" give %C3%AB.
TEST(FormEncoding, KeepsUnreservedCharactersAndEscapesTheRest) {
  struct Case {
    std::vector<FormField> fields;
    std::string body;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"road", "First Drive"}}, "road=First%20Drive"},
      {{{"program", "0,1,3,0:2,0.66,1.5,3:"}}, "program=0%2C1%2C3%2C0%3A2%2C0.66%2C1.5%2C3%3A"},
      {{{"a", "x&y=z"}, {"b", "1;2"}}, "a=x%26y%3Dz&b=1%3B2"},
      {{{"userName", "Zoë"}}, "userName=Zo%C3%AB"},
      {{{"k", "-._~"}}, "k=-._~"},
      {{{"quote", "'; DROP TABLE runs;--"}}, "quote=%27%3B%20DROP%20TABLE%20runs%3B--"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeForm(c.fields), c.body);
}

TEST(HttpClientTest, PostsFormFieldsAndReadsTheReply) {
  // The handler echoes both decoded fields and the content type, so one string comparison covers
  // encoding, transport and header together.
  LocalServer server([](httplib::Server& s) {
    s.Post("/opponent", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_param_value("road") + "|" +
                               request.get_param_value("vehicleType") + "|" +
                               request.get_header_value("Content-Type"),
                           "text/plain");
    });
  });
  HttpClient client;
  auto request = client.PostForm(server.Url("/opponent"),
                                 {{"road", "Its a Jump; ok"}, {"vehicleType", "2"}});
  EXPECT_FALSE(request->Done()) << "a request is only done after a Poll";
  ASSERT_TRUE(PollUntilDone(client, *request));
  const HttpReply& reply = request->Reply();
  EXPECT_FALSE(reply.isNetworkError);
  EXPECT_FALSE(reply.isHttpError);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.error, "");
  EXPECT_EQ(reply.text, "Its a Jump; ok|2|application/x-www-form-urlencoded");
  // The client has let go of the finished request, yet the reply stays readable because the test
  // holds its own shared pointer.
  EXPECT_EQ(client.Pending(), 0u);
}

TEST(HttpClientTest, GetsWithTheQueryAsGivenAndSendsNoBody) {
  LocalServer server([](httplib::Server& s) {
    s.Get("/stats", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.method + "|" + request.get_param_value("road") + "|" + request.body,
                           "application/json");
    });
  });
  HttpClient client;
  // The query is already escaped, and the server decodes it once to "Sams Jump;". Escaping it
  // again in the client would leave a literal %20 in the echoed text.
  auto request = client.Get(server.Url("/stats?road=Sams%20Jump%3B"));
  ASSERT_TRUE(PollUntilDone(client, *request));
  EXPECT_FALSE(request->Reply().isNetworkError) << request->Reply().error;
  EXPECT_EQ(request->Reply().status, 200);
  // Nothing follows the last '|', which shows that the GET carried no body.
  EXPECT_EQ(request->Reply().text, "GET|Sams Jump;|");
  // A path that only takes POSTs refuses a GET: an HTTP error, not a network one.
  auto refused = client.Get(server.Url("/daily"));
  ASSERT_TRUE(PollUntilDone(client, *refused));
  EXPECT_TRUE(refused->Reply().isHttpError);
  EXPECT_EQ(refused->Reply().status, 404);
}

TEST(HttpClientTest, TellsHttpErrorsFromNetworkErrors) {
  LocalServer server([](httplib::Server& s) {
    s.Post("/upload", [](const httplib::Request&, httplib::Response& response) {
      response.status = 422;
      response.set_content("run time does not match", "text/plain");
    });
  });
  // All three requests are under way in one client at once. Each Poll advances every one of them,
  // so the later waits may find their request already done.
  HttpClient client;
  auto refused = client.PostForm(server.Url("/upload"), {{"road", "x"}});
  auto unreachable =
      client.PostForm("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/daily", {});
  auto badScheme = client.PostForm("file:///etc/passwd", {});
  ASSERT_TRUE(PollUntilDone(client, *refused));
  ASSERT_TRUE(PollUntilDone(client, *unreachable));
  ASSERT_TRUE(PollUntilDone(client, *badScheme));

  EXPECT_TRUE(refused->Reply().isHttpError);
  EXPECT_FALSE(refused->Reply().isNetworkError);
  EXPECT_EQ(refused->Reply().status, 422);
  // An HTTP error keeps its body, so the caller can show the server's own reason.
  EXPECT_EQ(refused->Reply().text, "run time does not match");
  EXPECT_NE(refused->Reply().error.find("422"), std::string::npos);

  // A refused connection and a scheme other than http or https must look the same to the caller:
  // status 0, no text and a sentence in error.
  for (const auto& failed : {unreachable, badScheme}) {
    EXPECT_TRUE(failed->Reply().isNetworkError);
    EXPECT_FALSE(failed->Reply().isHttpError);
    EXPECT_EQ(failed->Reply().status, 0);
    EXPECT_EQ(failed->Reply().text, "");
    EXPECT_FALSE(failed->Reply().error.empty());
  }
}

TEST(HttpClientTest, AServerThatNeverAnswersTimesOutWithoutBlockingAPoll) {
  SilentListener silent;
  HttpClient client;
  HttpOptions options;
  // Well below the default connection limit of 5 seconds, so the whole-request limit is the one
  // that ends this request.
  options.timeoutSeconds = 0.6;
  const auto start = Clock::now();
  auto request = client.PostForm(silent.Url(), {{"a", "b"}}, {}, options);
  double longestPoll = 0;
  // The loop is written out here because each Poll has to be timed; the 10 seconds only bound a
  // failing run.
  while (!request->Done() && Clock::now() - start < std::chrono::seconds(10)) {
    const auto before = Clock::now();
    client.Poll();
    longestPoll = std::max(longestPoll, std::chrono::duration<double>(Clock::now() - before).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(request->Done());
  EXPECT_TRUE(request->Reply().isNetworkError);
  EXPECT_EQ(request->Reply().error, "the server did not answer in time");
  // The lower bound leaves 0.05 seconds of slack for timer rounding, and the upper one is wide
  // enough for a busy machine.
  EXPECT_GE(request->Seconds(), 0.55);
  EXPECT_LT(request->Seconds(), 5.0);
  // A frame's poll returns at once: it never waits for the silent server.
  EXPECT_LT(longestPoll, 0.3);
}

TEST(HttpClientTest, AReplyLargerThanTheLimitIsANetworkError) {
  LocalServer server([](httplib::Server& s) {
    s.Post("/stats", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(5000, 'x'), "text/plain");
    });
  });
  HttpClient client;
  HttpOptions options;
  // The 5000-byte body is over this limit but far under the default of 1048576, so the second
  // request shows that the limit belongs to one request, not to the client.
  options.maxReplyBytes = 4096;
  auto big = client.PostForm(server.Url("/stats"), {}, {}, options);
  auto fits = client.PostForm(server.Url("/stats"), {});
  ASSERT_TRUE(PollUntilDone(client, *big));
  ASSERT_TRUE(PollUntilDone(client, *fits));
  EXPECT_TRUE(big->Reply().isNetworkError);
  // The part received before the limit was hit is dropped, not handed over as a short reply.
  EXPECT_EQ(big->Reply().text, "");
  EXPECT_NE(big->Reply().error.find("4096"), std::string::npos);
  EXPECT_EQ(fits->Reply().text.size(), 5000u);
}

struct Asker : Component {
  VOLTRIX_COMPONENT(Asker)
  std::string answer;
  // A count rather than a flag, so a routine resumed twice would show.
  int resumed = 0;
};

// The url is taken by value so that the coroutine keeps its own copy; a reference to the caller's
// temporary would dangle after the first suspension. Passing self as owner ties the request to the
// component's life.
Routine Ask(Asker* self, std::string url) {
  auto request = HttpClient::Installed()->PostForm(url, {{"q", "daily"}}, self);
  co_await Completion(request);
  ++self->resumed;
  self->answer = request->Reply().isNetworkError ? "error: " + request->Reply().error
                                                 : request->Reply().text;
}

class HttpRoutineTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the engine exists before the pump object
  // is created in it. The pump then polls whichever client is installed.
  HttpRoutineTest() {
    HttpClient::Install(&client);
    GameObject::Create("pump")->AddComponent<HttpPump>();
  }
  // This runs before the members are destroyed, so the installed pointer is cleared while the
  // client still exists.
  ~HttpRoutineTest() override { HttpClient::Install(nullptr); }

  /// Runs frames until the condition holds, sleeping a little so the server's thread can answer.
  bool FramesUntil(const std::function<bool()>& condition) {
    // At 2 ms a round, 2000 rounds give the condition at least 4 seconds to come true.
    for (int i = 0; i < 2000 && !condition(); ++i) {
      driver.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
  }

  // The engine comes first because the driver refers to it; destruction runs in reverse, so the
  // engine goes last.
  Engine engine;
  HeadlessDriver driver{engine};
  HttpClient client;
};

TEST_F(HttpRoutineTest, ARoutineResumesOnTheFrameAfterItsRequestIsDone) {
  LocalServer server([](httplib::Server& s) {
    s.Post("/daily", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("7;" + request.get_param_value("q"), "text/plain");
    });
  });
  Asker* asker = GameObject::Create("asker")->AddComponent<Asker>();
  asker->StartRoutine(Ask(asker, server.Url("/daily")));
  ASSERT_TRUE(FramesUntil([&] { return asker->resumed > 0; }));
  EXPECT_EQ(asker->answer, "7;daily");
  EXPECT_EQ(asker->resumed, 1);
}

TEST_F(HttpRoutineTest, ARequestOfADestroyedOwnerIsCancelledAtTheNextPoll) {
  // Both are atomic because the handler uses them on a server thread, and both are declared before
  // the server so that they outlive it.
  std::atomic<bool> release{false};
  std::atomic<int> answered{0};
  LocalServer server([&](httplib::Server& s) {
    s.Post("/opponent", [&](const httplib::Request&, httplib::Response& response) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      response.set_content("late", "text/plain");
      ++answered;
    });
  });
  Asker* asker = GameObject::Create("asker")->AddComponent<Asker>();
  // The handle turns null once the component is gone, where a raw pointer would dangle.
  Handle<Asker> handle = asker;
  asker->StartRoutine(Ask(asker, server.Url("/opponent")));
  // A few frames let the routine start and the request go out; the handler holds its answer back,
  // so the request is certain to be still pending.
  driver.RunFrames(3);
  ASSERT_EQ(client.Pending(), 1u);
  Destroy(&asker->gameObject());
  driver.RunFrames(2);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(client.Pending(), 0u) << "the gone owner's request is cancelled";
  // The handler loops until this is set, so it must happen before the server's destructor joins
  // its thread. The frames that follow check that a late answer brings no request back.
  release = true;
  driver.RunFrames(20);
  EXPECT_EQ(client.Pending(), 0u);
}

}  // namespace
}  // namespace voltrix

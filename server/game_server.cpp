/*
 * Runs the game's web services over HTTP and owns what they share: the content, the run database,
 * the pool that drives runs again and the upload limiter. Start builds these, seeds the house
 * runs, then binds the address and gives the listening to a thread of its own. Handlers run side
 * by side on httplib's threads against one Impl, and a request that fails a check ends in Refuse.
 * An upload also waits for a pool worker to drive its program before it reaches the store. Stop
 * joins the listening thread, which has to happen before the Impl is destroyed.
 */
#include "server/game_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "online/online_wire.h"
#include "programs/program_text.h"
#include "server/house_runs.h"
#include "server/matchmaking.h"
#include "server/run_store.h"
#include "server/run_verifier.h"
#include "server/server_catalogue.h"
#include "server/service_forms.h"
#include "server/verify_pool.h"

namespace voltrix::server {

namespace {

// A request body above this is refused before it is read.
constexpr std::size_t kMaxBody = 16 * 1024;
// Runs waiting for a verifier beyond this are refused as "busy" rather than queued for minutes.
constexpr std::size_t kMaxQueuedVerifications = 256;
// House runs give the player a generous writing time to beat.
constexpr float kHouseWritingTime = 120.0f;
constexpr const char* kHouseName = "House";

void LogLine(const ServerOptions& options, const std::string& line) {
  if (options.log) return options.log(line);
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  std::fprintf(stderr, "voltrix-server: %s\n", line.c_str());
}

// Uploads per address: a bucket of `burst` tokens refilled at `perMinute`.
class RateLimiter {
 public:
  RateLimiter(int burst, double perMinute) : burst(burst), perSecond(perMinute / 60.0) {}
  // No timer refills the buckets: a call works out what the address has earned since its last one,
  // then takes a token if a whole one is there. With a burst of 10 and 6 a minute (0.1 a second),
  // ten uploads at once pass, the eleventh is refused and another passes 10 seconds later. The
  // lock covers it all, so two requests cannot spend the same token.
  bool Allow(const std::string& address) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(mutex);
    // Forget full buckets now and then, so a flood of addresses cannot grow the table for ever.
    if (buckets.size() > 100000) {
      // A bucket back at burst says the same as no bucket, since a new address starts full, so
      // dropping it loses nothing.
      std::erase_if(buckets, [&](const auto& entry) { return Level(entry.second, now) >= burst; });
    }
    Bucket& bucket = buckets.try_emplace(address, Bucket{static_cast<double>(burst), now}).first->second;
    bucket.tokens = Level(bucket, now);
    // since must move with tokens, also when the upload is then refused; left behind, it would
    // have the same seconds credited again on the next call.
    bucket.since = now;
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
  }

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point since;
  };
  // Works out the level without changing the bucket, so the clean-up can use it too. The cap keeps
  // a long quiet spell from saving up more than one burst.
  double Level(const Bucket& bucket, std::chrono::steady_clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.since).count();
    return std::min<double>(burst, bucket.tokens + seconds * perSecond);
  }
  std::mutex mutex;
  std::map<std::string, Bucket> buckets;
  int burst;
  double perSecond;
};

// Each thread has its own generator, seeded at its first draw, so handlers running at once need no
// lock here.
std::uint32_t RandomDraw() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<std::uint32_t>(generator());
}

}  // namespace

// Start fills this before the listener thread exists. Members are destroyed from last to first, so
// the HTTP server goes before the pool, store and catalogue its handlers use. The listener must be
// joined by then, because destroying a joinable std::thread ends the process.
struct GameServer::Impl {
  ServerOptions options;
  std::shared_ptr<const Catalogue> catalogue;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<VerifyPool> verifiers;
  std::unique_ptr<RateLimiter> uploads;
  httplib::Server http;
  std::thread listener;
  int port = 0;
  std::atomic<bool> stopped{false};

  void Refuse(httplib::Response& response, const httplib::Request& request, const std::string& service,
              const Refusal& refusal) {
    response.status = refusal.status;
    response.set_content(refusal.reason + "\n", "text/plain; charset=utf-8");
    // The reason names fields, never their values: nothing a client sent reaches the log.
    LogLine(options, "refused " + service + " from " + request.remote_addr + " (" + std::to_string(refusal.status) +
            "): " + refusal.reason);
  }

  // The form of a POST, urlencoded or multipart.
  FormRead Form(const httplib::Request& request) {
    const std::string type = request.get_header_value("Content-Type");
    if (request.is_multipart_form_data()) {
      FormRead read;
      // emplace reports a name that is already in the map, so a repeated field becomes a 400 and
      // neither value wins silently. The comma expression sets the refusal, then returns read.
      for (const auto& [name, file] : request.files)
        if (!read.fields.emplace(name, file.content).second)
          return read.refusal = Refusal{400, "the form gives the field " + name + " twice"}, read;
      return read;
    }
    // The prefix test lets a charset follow the type. A body sent without a type is read as
    // urlencoded.
    if (!type.empty() && type.rfind("application/x-www-form-urlencoded", 0) != 0 && !request.body.empty()) {
      FormRead read;
      read.refusal = Refusal{415, "the body must be a form (application/x-www-form-urlencoded or multipart/form-data)"};
      return read;
    }
    return ReadUrlEncodedForm(request.body);
  }

  void Daily(const httplib::Request&, httplib::Response& response) {
    // With a shift of 120 minutes the next day's road starts at 22:00 UTC.
    const ChallengeDay day = DayAt(std::chrono::system_clock::now(), options.dayOffsetMinutes);
    response.set_content(WriteDailyReply(catalogue->DailyRoad(day.year, day.month, day.day), day.Id()), "text/plain");
  }

  void Opponent(const httplib::Request& request, httplib::Response& response) {
    const FormRead form = Form(request);
    if (form.refusal) return Refuse(response, request, "opponent", *form.refusal);
    const OpponentRequestRead read = ReadOpponentRequest(form.fields);
    if (read.refusal) return Refuse(response, request, "opponent", *read.refusal);
    // A road or class this server does not know has no recorded run: the empty reply.
    const std::vector<StoredRun> recent =
        store->Recent(read.request->road, read.request->vehicleType, read.request->userName, kRecentRuns);
    const std::optional<StoredRun> chosen = ChooseOpponent(recent, RandomDraw());
    if (!chosen) return response.set_content("", "text/plain");
    response.set_content(
        WriteOpponentReply({chosen->userName, chosen->vehicle, chosen->totalTime, chosen->runTime, chosen->program}),
        "text/plain");
  }

  void Upload(const httplib::Request& request, httplib::Response& response) {
    // The token is spent before the form is read, so malformed and rejected uploads count as well.
    // The checks that follow go from cheap to dear, with the simulation last.
    if (!uploads->Allow(request.remote_addr))
      return Refuse(response, request, "upload", {429, "too many uploads from this address; try again later"});
    const FormRead form = Form(request);
    if (form.refusal) return Refuse(response, request, "upload", *form.refusal);
    const UploadRequestRead read = ReadUploadRequest(form.fields);
    if (read.refusal) return Refuse(response, request, "upload", *read.refusal);
    const UploadRequest& upload = *read.request;
    const CatalogueRoad* road = catalogue->FindRoad(upload.road);
    if (!road) return Refuse(response, request, "upload", {422, "road is not a road of this server"});
    if (auto problem = catalogue->VehicleProblem(upload.vehicle, upload.vehicleType))
      return Refuse(response, request, "upload", {422, *problem});
    // pack and road are indices into the content. A negative forceVehicleType leaves the vehicle
    // open; with 3, only an upload driven with vehicle 3 goes on.
    const int forced = catalogue->Content().packs[static_cast<std::size_t>(road->pack)]
                           .roads[static_cast<std::size_t>(road->road)].forceVehicleType;
    if (forced >= 0 && upload.vehicle != forced)
      return Refuse(response, request, "upload", {422, "vehicle is not the one this road is driven with"});
    if (auto problem = catalogue->ProgramProblem(upload.commands))
      return Refuse(response, request, "upload", {422, "program: " + *problem});

    // The job runs on another thread, so it takes its own copy of the claim and its own share of
    // the catalogue. The claim's road points at a catalogue entry, which must outlive the job.
    const std::shared_ptr<const Catalogue> shared = catalogue;
    RunClaim claim{road, upload.vehicle, upload.program, upload.runTime};
    auto verdict = verifiers->Submit([shared, claim] { return VerifyRun(*shared, claim); });
    if (!verdict) return Refuse(response, request, "upload", {503, "the server is busy verifying runs; try again later"});
    // Blocks this request's thread until a worker has driven the run, because the reply carries
    // the verdict. An upload therefore holds an HTTP thread for its whole wait in the queue.
    const RunVerdict result = verdict->get();
    if (!result.accepted) return Refuse(response, request, "upload", {422, result.reason});

    StoredRun run;
    // Stored under wireName, the same key that Stats and the house runs use.
    run.road = road->wireName;
    run.userName = upload.userName;
    run.vehicle = upload.vehicle;
    run.vehicleType = upload.vehicleType;
    run.totalTime = upload.totalTime;
    run.runTime = upload.runTime;
    run.program = upload.program;
    run.commands = static_cast<int>(upload.commands.size());
    // The store's own message goes to the log alone. The client gets a general line, with 503
    // because the same upload may succeed later.
    if (const std::optional<std::string> problem = store->Add(run)) {
      LogLine(options, "could not store an upload: " + *problem);
      response.status = 503;
      return response.set_content("the run could not be stored; try again later\n", "text/plain");
    }
    response.set_content("ok", "text/plain");
  }

  void Stats(const httplib::Request& request, httplib::Response& response) {
    if (!request.has_param("road")) return Refuse(response, request, "stats", {400, "the parameter road is missing"});
    const CatalogueRoad* road = catalogue->FindRoad(request.get_param_value("road"));
    if (!road) return Refuse(response, request, "stats", {404, "road is not a road of this server"});
    response.set_content(StatsJson(road->name, store->Figures(road->wireName)), "application/json");
  }

  void Health(const httplib::Request&, httplib::Response& response) {
    // An empty count is taken as the database being unavailable: the status turns to 503 and the
    // JSON gives 0 runs.
    const std::optional<std::int64_t> runs = store->Count();
    response.status = runs ? 200 : 503;
    response.set_content(std::string("{\"status\": \"") + (runs ? "ok" : "database unavailable") +
                             "\", \"database\": \"" + store->Kind() + "\", \"runs\": " + std::to_string(runs.value_or(0)) +
                             ", \"roads\": " + std::to_string(catalogue->Roads().size()) + "}",
                         "application/json");
  }

  // Every road and class without a house run gets one: the program the content's house file
  // lists for it (derived offline from the reference solution), else the reference solution
  // driven by the first vehicle of the class that completes the road with it. Each is driven
  // again here and stored only when it completes, so every house run verifies.
  std::optional<std::string> SeedHouseRuns() {
    std::vector<std::pair<std::string, int>> have = store->HouseRuns();
    const auto has = [&](const std::string& road, int type) {
      return std::find(have.begin(), have.end(), std::make_pair(road, type)) != have.end();
    };
    const HouseProgramsRead listed = ReadHousePrograms(HouseProgramFile(catalogue->Folder()));
    if (!listed.error.empty()) LogLine(options, "house runs: " + listed.error + "; seeding with the reference solutions alone");
    struct Attempt {
      const CatalogueRoad* road;
      int type;
      std::future<std::optional<StoredRun>> run;
    };
    std::vector<Attempt> attempts;
    const GameContent& content = catalogue->Content();
    for (const CatalogueRoad& road : catalogue->Roads()) {
      const RoadContent& roadContent = content.packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)];
      for (int type = 0; type < catalogue->VehicleTypes(); ++type) {
        if (has(road.wireName, type)) continue;
        // What to try, in order: (vehicle, program).
        std::vector<std::pair<int, std::string>> tries;
        for (const HouseProgram& house : listed.programs) {
          if (house.road != road.wireName || house.vehicleType != type) continue;
          // A listed entry that fails one of the checks below is passed over without an error, and
          // the reference solution is still tried for this road and class.
          const ProgramRead read = ReadProgram(house.program);
          // Only what an upload could be: the class's vehicle and a program of the editor.
          if (catalogue->VehicleProblem(house.vehicle, type) || read.error || read.commands.empty() ||
              read.commands.size() > static_cast<std::size_t>(kMaxCommands) || catalogue->ProgramProblem(read.commands) ||
              (roadContent.forceVehicleType >= 0 && roadContent.forceVehicleType != house.vehicle))
            continue;
          tries.emplace_back(house.vehicle, house.program);
        }
        // Reference tries come after the listed ones, one for each vehicle of the class. On a road
        // with an imposed vehicle only that one qualifies, so a class it does not belong to gets
        // no reference try.
        for (std::size_t v = 0; v < content.vehicles.vehicles.size(); ++v)
          if (content.vehicles.vehicles[v].type == type &&
              (roadContent.forceVehicleType < 0 || roadContent.forceVehicleType == static_cast<int>(v)))
            tries.emplace_back(static_cast<int>(v), roadContent.reference.program);
        const std::shared_ptr<const Catalogue> shared = catalogue;
        // type and tries are copied because they end with this turn of the loop, while the job
        // runs later. road is held by reference and relies on the catalogue, which shared keeps
        // alive. The first try that completes is the one returned.
        auto job = [shared, &road, type, tries]() -> std::optional<StoredRun> {
          for (const auto& [vehicle, program] : tries) {
            const RunVerdict verdict = SimulateRun(*shared, road, vehicle, program, kMaxRunTime);
            if (!verdict.accepted) continue;
            StoredRun run;
            run.road = road.wireName;
            run.userName = kHouseName;
            run.vehicle = vehicle;
            run.vehicleType = type;
            run.runTime = verdict.simulatedTime;
            // A run simulated at 14.5 seconds is stored with a total of 134.5.
            run.totalTime = verdict.simulatedTime + kHouseWritingTime;
            run.program = program;
            run.commands = static_cast<int>(ReadProgram(program).commands.size());
            run.house = true;
            return run;
          }
          return std::nullopt;
        };
        // Waits for room rather than dropping a road: start-up has the pool to itself.
        for (;;) {
          // job is passed without a move, so when the queue is full it is still whole for the next
          // turn.
          auto submitted = verifiers->Submit(job);
          if (submitted) {
            attempts.push_back({&road, type, std::move(*submitted)});
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
    }
    int made = 0, none = 0;
    for (Attempt& attempt : attempts) {
      // get waits for the job, so results are taken in the order they were submitted and the store
      // is written from this thread alone.
      const std::optional<StoredRun> run = attempt.run.get();
      (run ? made : none)++;
      if (std::optional<std::string> problem = store->AddHouseRun(attempt.road->wireName, attempt.type, run))
        return problem;
    }
    if (!attempts.empty())
      LogLine(options, "house runs: " + std::to_string(made) + " made, " + std::to_string(none) +
              " roads and classes where no vehicle of the class finishes the house program or the reference solution");
    return std::nullopt;
  }
};

GameServer::GameServer(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

GameServer::~GameServer() { Stop(); }

// Works on the calling thread and opens the port after the seeding, so no client is served before
// the house runs are in. A failing step sets error and returns null in one comma expression, and
// whatever was built so far is released with impl.
std::unique_ptr<GameServer> GameServer::Start(const ServerOptions& options, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  Catalogue::Read read = Catalogue::Load(options.contentFolder);
  if (!read.catalogue) return error = "cannot read the content: " + read.error, nullptr;
  impl->catalogue = std::move(read.catalogue);
  StoreOpen opened = OpenRunStore(options.database, std::max(1, options.threads));
  if (!opened.store) return error = opened.error, nullptr;
  impl->store = std::move(opened.store);
  impl->verifiers = std::make_unique<VerifyPool>(std::max(1, options.verifyWorkers), kMaxQueuedVerifications);
  // A burst below 1 would refuse every upload, as Allow needs a whole token. A rate of 0 is let
  // through and means a spent token never comes back.
  impl->uploads = std::make_unique<RateLimiter>(std::max(1, options.uploadBurst), std::max(0.0, options.uploadsPerMinute));
  if (options.houseRuns)
    if (std::optional<std::string> problem = impl->SeedHouseRuns()) return error = *problem, nullptr;

  // The handlers keep this reference. Moving the unique_ptr into the GameServer below leaves the
  // Impl at its place on the heap, so the reference stays valid.
  Impl& self = *impl;
  httplib::Server& http = self.http;
  const int threads = std::max(1, options.threads);
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http.set_payload_max_length(kMaxBody);
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);
  // A connection keeps its thread while it lives (httplib serves a connection per thread), so
  // a kept-alive client is served many requests on it rather than reconnecting every few.
  http.set_keep_alive_timeout(5);
  http.set_keep_alive_max_count(1000);
  // Replies go out in two writes (head, body); without this each waits for the delayed ACK.
  http.set_tcp_nodelay(true);
  http.Post("/daily", [&self](const httplib::Request& q, httplib::Response& r) { self.Daily(q, r); });
  http.Post("/opponent", [&self](const httplib::Request& q, httplib::Response& r) { self.Opponent(q, r); });
  http.Post("/upload", [&self](const httplib::Request& q, httplib::Response& r) { self.Upload(q, r); });
  http.Get("/stats", [&self](const httplib::Request& q, httplib::Response& r) { self.Stats(q, r); });
  http.Get("/health", [&self](const httplib::Request& q, httplib::Response& r) { self.Health(q, r); });
  // Errors httplib answers itself (413, 404, 400) get a line of text too.
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    // The number is kMaxBody written out; the two must change together.
    std::string reason = response.status == 413   ? "the request body is larger than 16384 bytes"
                         : response.status == 404 ? "no such service"
                         : response.status == 405 ? "this service takes another method"
                                                  : "the request is malformed";
    response.set_content(reason + "\n", "text/plain");
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.status = 500;
    response.set_content("internal error\n", "text/plain");
  });
  // Binding here, before the listener thread starts, lets Start report a port that cannot be had
  // and settles the number Port returns. Both ways of binding end in -1 on failure, so one test
  // covers them.
  self.port = options.port == 0 ? http.bind_to_any_port(options.host) : (http.bind_to_port(options.host, options.port) ? options.port : -1);
  if (self.port <= 0) return error = "cannot listen on " + options.host + ":" + std::to_string(options.port), nullptr;
  self.listener = std::thread([&http] { http.listen_after_bind(); });
  // httplib's stop does nothing to a server that is not yet running, so without this wait a Stop
  // straight after Start could leave its join waiting.
  for (int wait = 0; !http.is_running() && wait < 5000; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_ptr<GameServer>(new GameServer(std::move(impl)));
}

int GameServer::Port() const { return impl->port; }

// A colon in the host marks an IPv6 address, which needs square brackets so that its own colons
// are not taken for the one before the port.
std::string GameServer::Url() const {
  const std::string& host = impl->options.host;
  return "http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(impl->port);
}

// exchange lets one caller through, so a Stop by hand followed by the destructor does the work
// once. listen_after_bind returns after its pool has finished the requests under way, and the join
// waits for that.
void GameServer::Stop() {
  if (!impl || impl->stopped.exchange(true)) return;
  impl->http.stop();
  if (impl->listener.joinable()) impl->listener.join();
}

}  // namespace voltrix::server

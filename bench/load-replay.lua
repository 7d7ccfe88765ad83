-- wrk script for bench/load.sh: replays the batch requests a fresh install sent, one body a line
-- of BODIES (as nginx logged them), either as they were or as the plain GETs of the same files.
--   wrk ... -s bench/load-replay.lua BASE_URL -- BODIES batches|static
-- Every thread goes round all the requests, each thread from another place, so that the
-- connections do not ask for the same files at the same moment. done() prints one line that
-- bench/load.sh reads: "result REQUESTS BYTES SECONDS ERRORS P50_MS P99_MS".

local threads = 0

function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end

local function decoded(text)
  return (text:gsub("%%(%x%x)", function(hex)
    return string.char(tonumber(hex, 16))
  end))
end

-- The launcher's address of one file's stream (the name ends in ".bz2" already): "\" becomes
-- "/", every other byte outside the unreserved set is percent-encoded.
local function file_path(name)
  local slashed = name:gsub("\\", "/")
  return (slashed:gsub("[^%w%-%._~/]", function(c)
    return string.format("%%%02X", c:byte())
  end))
end

local requests = {}
local next_request = 1

function init(args)
  local bodies, mode = args[1], args[2]
  local base = wrk.path:gsub("/*$", "/")
  for body in io.lines(bodies) do
    if mode == "batches" then
      requests[#requests + 1] = wrk.format("POST", base .. "download.php",
        { ["Content-Type"] = "application/x-www-form-urlencoded" }, body)
    else
      local list = decoded(body:gsub("^files=", ""))
      for name in list:gmatch("[^;]+") do
        requests[#requests + 1] = wrk.format("GET", base .. file_path(name))
      end
    end
  end
  next_request = (id or 0) * 7919 % #requests + 1
end

function request()
  local text = requests[next_request]
  next_request = next_request % #requests + 1
  return text
end

function done(summary, latency)
  local errors = summary.errors
  io.write(string.format("result %d %.0f %.3f %d %.1f %.1f\n", summary.requests, summary.bytes,
    summary.duration / 1e6,
    errors.connect + errors.read + errors.write + errors.status + errors.timeout,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end

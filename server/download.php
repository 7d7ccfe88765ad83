<?php
// Batch endpoint of the update server. A POST with the form field "files" (names separated by
// ";", each a relative path with "\" or "/" between folders, ending in ".bz2") is answered with
// the named files back to back, in the order given, and nothing else. Only .bz2 files below this
// script's own folder are served; any other name fails the whole request before a byte is sent.
// Runs on PHP 7.4 and later with the default extensions.

declare(strict_types=1);

const MAX_NAMES = 10000;
const CHUNK = 65536;

function fail(int $status, string $message): void
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=UTF-8');
    echo $message, "\n";
    exit;
}

// The real path of a requested name below $root, or a reason to refuse it.
function resolve(string $root, string $name, ?string &$reason): ?string
{
    if ($name === '') {
        $reason = 'empty name';
        return null;
    }
    if (strpos($name, "\0") !== false) {
        $reason = 'name holds a NUL byte';
        return null;
    }
    $relative = str_replace('\\', '/', $name);
    if ($relative[0] === '/' || preg_match('/^[A-Za-z]:/', $relative) === 1) {
        $reason = 'absolute name';
        return null;
    }
    if (in_array('..', explode('/', $relative), true)) {
        $reason = 'name holds ".."';
        return null;
    }
    if (substr($relative, -4) !== '.bz2') {
        $reason = 'not a .bz2 file';
        return null;
    }
    $real = realpath($root . '/' . $relative);
    if ($real !== false) {
        // A fresh look at the file; is_file and filesize then share it.
        clearstatcache(true, $real);
    }
    if ($real === false || strncmp($real, $root . '/', strlen($root) + 1) !== 0
        || !is_file($real) || !is_readable($real)) {
        $reason = 'no such file';
        return null;
    }
    return $real;
}

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
    header('Allow: POST');
    fail(405, 'Only POST is accepted.');
}
$list = $_POST['files'] ?? null;
if (!is_string($list)) {
    fail(400, 'The form field "files" is missing.');
}
$names = explode(';', $list);
if (count($names) > MAX_NAMES) {
    fail(413, 'At most ' . MAX_NAMES . ' names per request.');
}

$root = realpath(__DIR__);
$files = [];
$total = 0;
foreach ($names as $name) {
    $reason = null;
    $real = resolve($root, $name, $reason);
    if ($real === null) {
        $status = $reason === 'no such file' ? 404 : 400;
        fail($status, 'Refused "' . addcslashes($name, "\0..\37") . '": ' . $reason . '.');
    }
    $size = filesize($real);
    $files[] = [$real, $size];
    $total += $size;
}

// Stream straight to the client: no output buffers, no compression, no time limit.
ini_set('zlib.output_compression', '0');
while (ob_get_level() > 0) {
    ob_end_clean();
}
set_time_limit(0);
header('Content-Type: application/octet-stream');
header('Content-Length: ' . $total);
header('Cache-Control: no-store');

// Bytes are sent in pieces of at least CHUNK: a batch of small files then costs one write per
// piece, not one per file.
$pending = '';
function send(string &$pending): void
{
    if ($pending !== '') {
        echo $pending;
        flush();
        $pending = '';
    }
}

foreach ($files as [$path, $size]) {
    // Files are opened one at a time: servers limit how many a process may hold open.
    $handle = fopen($path, 'rb');
    if ($handle === false) {
        send($pending);
        exit;  // the response ends short; the client sees an incomplete transfer
    }
    // A publish may have renamed a new file over this name since Content-Length was counted;
    // its bytes would arrive under the old length, so end short before sending any of them.
    $stat = fstat($handle);
    if ($stat === false || $stat['size'] !== $size) {
        fclose($handle);
        send($pending);
        exit;
    }
    $left = $size;
    while ($left > 0 && !feof($handle)) {
        $chunk = fread($handle, min(CHUNK, $left));
        if ($chunk === false || $chunk === '') {
            break;
        }
        $left -= strlen($chunk);
        $pending .= $chunk;
        if (strlen($pending) >= CHUNK) {
            send($pending);
        }
    }
    fclose($handle);
    if ($left > 0) {
        send($pending);
        exit;  // the file shrank while it was sent: end short rather than send wrong bytes
    }
}
send($pending);

// service-worker.js -- keeps the site's files for reading with no network
//
// Installed on the first visit, it fetches every file of the site into a
// cache named after the build (the version below is a digest of the files,
// written by the build), and serves the site from that cache from then on,
// with the network only for what the cache lacks. A new build is a new
// worker with a cache of its own, which takes over once no page of the old
// one is open (a page never mixes files of two builds) and then deletes the
// old cache.
'use strict';
var version = 'unbuilt';
var files = ['./'];
var cacheName = 'quorvane-' + version;

self.addEventListener('install', function(event) {
  // no-cache: asked again of the host, so an older build's files that the
  // browser still holds are never kept under this build's name.
  event.waitUntil(caches.open(cacheName).then(function(cache) {
    return cache.addAll(files.map(function(file) { return new Request(file, {cache: 'no-cache'}); }));
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(
        names.filter(function(name) { return name.indexOf('quorvane-') === 0 && name !== cacheName; })
            .map(function(name) { return caches.delete(name); }));
  }));
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's own query (?record=...) names no other file.
  event.respondWith(caches.open(cacheName).then(function(cache) {
    return cache.match(request, {ignoreSearch: true}).then(function(kept) { return kept || fetch(request); });
  }));
});

// offline.js -- a second visit opens with no network: the service worker
// (service-worker.js, beside this page) keeps the site's files from the first
// visit and serves them from then on. A page from file:// (the one-file
// edition) carries everything itself and registers nothing; browsers give
// service workers only to pages from HTTPS or the machine itself.
(function() {
  'use strict';
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  // After the page has loaded, so that caching the files never slows the first reading.
  window.addEventListener('load', function() {
    navigator.serviceWorker.register('service-worker.js').catch(function(error) {
      console.warn('the issue will not be kept for reading offline: ' + (error && error.message || error));
    });
  });
})();

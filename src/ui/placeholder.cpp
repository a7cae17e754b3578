// Window and feedback services.
